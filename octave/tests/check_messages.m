function check_messages (setup, cases)
  % Runs a table of statements that must fail, in Octave and in psens. Each row: {label,
  % statements, message}. Both must end with exactly this message.
  eval (setup);
  for row_ = 1:rows (cases)
    [label_, statements_, message_] = cases{row_, :};
    try
      eval (statements_);
      report_ (sprintf ('%s: no error in Octave, expected "%s"', label_, message_));
    catch err_
      if ! strcmp (err_.message, message_)
        report_ (sprintf ('%s: Octave says "%s", expected "%s"', label_, err_.message, message_));
      end
    end
    theirs_ = psens_error ([setup "\n" statements_]);
    if ! strcmp (theirs_, message_)
      report_ (sprintf ('%s: psens says "%s", expected "%s"', label_, theirs_, message_));
    end
  end
end

function report_ (text)
  global PSENS_FAILURES
  fprintf (2, 'FAIL %s\n', text);
  PSENS_FAILURES = PSENS_FAILURES + 1;
end
