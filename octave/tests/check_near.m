function check_near (what, got, want, tol)
  % Relative comparison (absolute where the reference is 0), counted as a failure when off.
  global PSENS_FAILURES
  got = double (got); want = double (want);
  scale = max (abs (want(:)));
  if isempty (scale) || scale == 0
    scale = 1;
  end
  if ! isequal (size (got), size (want))
    fprintf (2, 'FAIL %s: size %s, expected %s\n', what, mat2str (size (got)), mat2str (size (want)));
    PSENS_FAILURES = PSENS_FAILURES + 1;
  elseif any (abs (got(:) - want(:)) > tol * scale | isnan (got(:)) != isnan (want(:)))
    fprintf (2, 'FAIL %s: got %s, expected %s\n', what, mat2str (got, 17), mat2str (want, 17));
    PSENS_FAILURES = PSENS_FAILURES + 1;
  end
end
