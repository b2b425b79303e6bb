function opt_test ()
  % The output-voltage study drawn in Octave, against the figure psens draws. choice 3 and 4
  % sample the square diaphragm: each of their 50 bridge_signal calls goes through Octave's cosh
  % and tanh some thousand times.
  for choice = 1:4
    check_study (sprintf ('opt (%d, in)', choice));
  end
  % A zero diaphragm size gives a flat line at 0 without a call of bridge_signal.
  check_study ('opt (1, [15 1 5 0 20 100 10 27])');
end
