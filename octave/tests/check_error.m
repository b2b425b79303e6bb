function check_error (what, f, message)
  % The call must fail with exactly this message.
  global PSENS_FAILURES
  try
    f ();
    fprintf (2, 'FAIL %s: no error, expected "%s"\n', what, message);
    PSENS_FAILURES = PSENS_FAILURES + 1;
  catch err
    if ! strcmp (err.message, message)
      fprintf (2, 'FAIL %s: error "%s", expected "%s"\n', what, err.message, message);
      PSENS_FAILURES = PSENS_FAILURES + 1;
    end
  end
end
