function drawn = check_study (call, y_scale)
  % Draws a study in a fresh invisible Octave figure and compares what Octave drew, line by line,
  % with the figure psens draws for the same call (its JSON form): the data of every series, its
  % line style, marker and colour, the labels, the title and the legend. Values agree to rounding
  % relative to the series' largest value, or to y_scale when that is larger (default 0).
  % Returns what Octave drew: one struct (x, y) per line, in the order drawn.
  if nargin < 2
    y_scale = 0;
  end
  in = [15 1 5 1000 20 100 10 27];  % the design vector the calls may name
  fig = figure ('visible', 'off');
  eval ([call ';']);
  lines = flipud (findobj (gca, 'type', 'line'));  % in the order they were drawn
  drawn = arrayfun (@(l) struct ('x', get (l, 'xdata'), 'y', get (l, 'ydata')), lines);
  theirs = psens_figure (sprintf ('in = %s;\n%s;\n', mat2str (in, 17), call));

  check_true (sprintf ('%s: %d lines, psens drew %d', call, numel (lines), numel (theirs.series)), ...
              numel (lines) == numel (theirs.series));
  for k = 1:min (numel (lines), numel (theirs.series))
    s = theirs.series{k};
    what = sprintf ('%s, line %d', call, k);
    check_near ([what ', x'], get (lines(k), 'xdata'), s.x, 1e-12);
    % Octave draws the real part of a complex series; psens keeps both parts.
    check_near ([what ', y'], get (lines(k), 'ydata'), s.y, 1e-12, y_scale);
    note_difference (get (lines(k), 'ydata'), s.y, y_scale);
    if isfield (s, 'y_imag')
      imag_part = s.y_imag(isfinite (s.y_imag));
      check_true ([what ', no imaginary part to lose'], ...
                  all (abs (imag_part) <= 1e-12 * max ([abs(s.y(isfinite (s.y)))(:); eps])));
    end
    check_true ([what ', line style ' get(lines(k), 'linestyle') ' vs ' s.style.line], ...
                strcmp (get (lines(k), 'linestyle'), s.style.line));
    check_true ([what ', marker ' get(lines(k), 'marker') ' vs ' s.style.marker], ...
                strcmp (get (lines(k), 'marker'), s.style.marker));
    % A colour letter is Octave's own colour of that letter; otherwise the default colour order.
    if isempty (s.style.color_code)
      want = reshape (s.style.color, 1, []);
    else
      want = letter_colour (s.style.color_code);
    end
    check_near ([what ', colour'], get (lines(k), 'color'), want, 1e-3);
  end
  check_true ([call ', xlabel'], same_text (get (get (gca, 'xlabel'), 'string'), theirs.xlabel));
  check_true ([call ', ylabel'], same_text (get (get (gca, 'ylabel'), 'string'), theirs.ylabel));
  check_true ([call ', title'], same_text (get (get (gca, 'title'), 'string'), theirs.title));
  if ! isempty (lines)
    legend_ = findobj (fig, 'type', 'axes', 'tag', 'legend');
    if isempty (theirs.legend)
      check_true ([call ', no legend'], isempty (legend_));
    else
      labels = get (legend_, 'string');
      check_true ([call ', legend'], ! isempty (legend_) && isequal (reshape (labels, 1, []), reshape (cellstr (theirs.legend), 1, [])));
    end
  end
  close (fig);
end

function note_difference (ours, theirs, y_scale)
  % The largest difference seen, relative to the scale compared against, for the test's summary.
  global PSENS_WORST
  finite = isfinite (theirs);
  scale = max ([abs(theirs(finite))(:); y_scale]);
  if isequal (size (ours), size (theirs)) && scale > 0
    PSENS_WORST = max ([PSENS_WORST; abs(ours(finite)(:) - theirs(finite)(:)) / scale]);
  end
end

function same = same_text (a, b)
  same = (isempty (a) && isempty (b)) || strcmp (a, b);
end

function rgb = letter_colour (letter)
  letters = 'rgbcmykw';
  colours = [1 0 0; 0 1 0; 0 0 1; 0 1 1; 1 0 1; 1 1 0; 0 0 0; 1 1 1];
  rgb = colours(letters == letter, :);
end
