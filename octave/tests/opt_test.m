function opt_test ()
  % The output-voltage study drawn in Octave, against the figure psens draws. choice 3 and 4
  % sample the square diaphragm: each of their 50 bridge_signal calls goes through Octave's cosh
  % and tanh some thousand times.
  for choice = 1:4
    drawn = check_study (sprintf ('opt (%d, in)', choice));
    % 51 lengths from 0 to half the diaphragm size; no output at zero length.
    check_near (sprintf ('opt %d lengths', choice), drawn(1).x, (0:50) * 10, 1e-14);
    check_true (sprintf ('opt %d zero output at zero length', choice), drawn(1).y(1) == 0);
  end
  % A zero diaphragm size gives a flat line at 0 without a call of bridge_signal.
  check_study ('opt (1, [15 1 5 0 20 100 10 27])');
end
