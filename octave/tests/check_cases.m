function check_cases (setup, cases)
  % Runs a table of calls in Octave and in psens. Each row: {label, expression, expected outputs
  % (one cell per output), tolerance, floor}. Octave's outputs must meet the expected values
  % within the tolerance (relative to the largest expected element, or to floor when that is
  % larger, for references that are zero to rounding; a tolerance [] means no reference, only the
  % comparison); psens' outputs of the same expression, after the same setup, must meet Octave's
  % to rounding.
  global PSENS_WORST
  eval (setup);
  script = [setup "\n"];
  names = {};
  outputs = cell (rows (cases), 1);
  for row_ = 1:rows (cases)
    [label_, expression_, want_, tol_, floor_] = cases{row_, :};
    outputs{row_} = cell (1, numel (want_));
    [outputs{row_}{:}] = eval (expression_);
    for out_ = 1:numel (want_)
      if ! isempty (tol_)
        check_near (sprintf ('%s, output %d', label_, out_), outputs{row_}{out_}, want_{out_}, tol_, floor_);
      end
      names{end + 1} = sprintf ('v%d_%d', row_, out_);
    end
    script = [script sprintf('[%s] = %s;\n', strjoin (names(end - numel (want_) + 1:end), ', '), expression_)];
  end
  theirs = psens_values (script, names);
  for row_ = 1:rows (cases)
    [label_, ~, want_, ~, floor_] = cases{row_, :};
    for out_ = 1:numel (want_)
      ours_ = outputs{row_}{out_};
      psens_ = theirs.(sprintf ('v%d_%d', row_, out_));
      check_near (sprintf ('%s, output %d, Octave against psens', label_, out_), ours_, psens_, 1e-12, floor_);
      scale_ = max ([abs(psens_(:)); floor_]);
      if isequal (size (ours_), size (psens_)) && scale_ > 0
        PSENS_WORST = max ([PSENS_WORST; abs(ours_(:) - psens_(:)) / scale_]);
      end
    end
  end
end
