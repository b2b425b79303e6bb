function writematrix (M, file, varargin)
  % WRITEMATRIX  A numeric matrix as delimited text, for hosts that lack it (Octave 7).
  %
  %   writematrix (M, file)
  %   writematrix (M, file, 'Delimiter', D, 'WriteMode', 'append')
  %
  %   One line per row, 15 significant digits, commas unless D ('comma', 'tab',
  %   'space', 'semi' or the character itself) says otherwise, as psens writes it.

  if nargin < 2
    file = 'matrix.txt';
  end
  if ~ isnumeric (M) && ~ islogical (M) || ~ isreal (M) || ndims (M) > 2
    error ('writematrix: M must be a real matrix');
  end
  delimiter = ',';
  mode = 'w';
  if mod (numel (varargin), 2) ~= 0
    error ('writematrix: an option name needs a value');
  end
  for k = 1:2:numel (varargin)
    value = varargin{k + 1};
    switch lower (varargin{k})
      case 'delimiter'
        names = {'tab', 'space', 'comma', 'semi', 'semicolon'};
        chars = {"\t", ' ', ',', ';', ';'};
        hit = strcmp (value, names);
        if any (hit)
          delimiter = chars{hit};
        else
          delimiter = value;
        end
      case 'writemode'
        if strcmp (value, 'append')
          mode = 'a';
        end
      otherwise
        error ('writematrix: unknown option %s', varargin{k});
    end
  end
  f = fopen (file, mode);
  if f < 0
    error ('writematrix: cannot open %s', file);
  end
  row = [strjoin(repmat ({'%.15g'}, 1, columns (M)), delimiter) "\n"];
  fprintf (f, row, double (M)');
  fclose (f);
end
