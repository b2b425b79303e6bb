function check_near (what, got, want, tol, floor)
  % Relative comparison against the largest element of the reference, counted as a failure when
  % off. `floor` (default 0) is the smallest scale used, so that a reference that is zero to
  % rounding is compared in the units of its neighbours. NaN must meet NaN, Inf the same Inf.
  global PSENS_FAILURES
  if nargin < 5
    floor = 0;
  end
  got = double (got); want = double (want);
  scale = max ([abs(want(isfinite (want)))(:); floor]);
  if scale == 0
    scale = 1;
  end
  if ! isequal (size (got), size (want))
    fprintf (2, 'FAIL %s: size %s, expected %s\n', what, mat2str (size (got)), mat2str (size (want)));
    PSENS_FAILURES = PSENS_FAILURES + 1;
    return;
  end
  finite = isfinite (want);
  off = abs (got(finite) - want(finite)) > tol * scale;
  same_special = isequaln (got(! finite), want(! finite));
  if any (off(:)) || ! same_special
    fprintf (2, 'FAIL %s: got %s, expected %s\n', what, mat2str (got, 17), mat2str (want, 17));
    PSENS_FAILURES = PSENS_FAILURES + 1;
  end
end
