function check_true (what, condition)
  % A plain condition, counted as a failure when false.
  global PSENS_FAILURES
  if ! (islogical (condition) || isnumeric (condition)) || isempty (condition) || ! all (condition(:))
    fprintf (2, 'FAIL %s\n', what);
    PSENS_FAILURES = PSENS_FAILURES + 1;
  end
end
