function [A, B, E, F] = edge_tables (p, a)
  % The series parameters and the clamping-moment coefficients of the clamped square plate under
  % the pressure p, side a, found by sweeping the odd terms 1 to 51 until E(51) settles. Written
  % here in Octave's own arithmetic, so that the tables a test hands to panel_linear_field do not
  % come from the code under test.
  A = zeros (1, 52); E = zeros (1, 52); F = zeros (1, 52);
  for m = 1:2:51
    A(m) = (m * pi) * 0.5;
    A(m + 1) = ((m + 1) * pi) * 0.5;
    E(m) = 1;
    F(m) = 1;
  end
  B = A;
  k = 1:2:51;
  X = ((p * 4) * a) * a;
  e_prev = 1000;
  while abs (E(51) - e_prev) > 1e-12
    e_prev = E(51);
    for i = 1:2:51
      weights = k .^ 3 .* (1 + (i ./ k) .^ 2) .^ 2;
      S_F = sum (F(k) ./ weights);
      R = (X / (pi ^ 3 * i ^ 4)) * (A(i) / cosh (A(i)) ^ 2 - tanh (A(i))) - ((i * 8) * S_F) / pi;
      E(i) = (i / (tanh (A(i)) + A(i) / cosh (A(i)) ^ 2)) * R;
      S_E = sum (E(k) ./ weights);
      R = (X / (pi ^ 3 * i ^ 4)) * (B(i) / cosh (B(i)) ^ 2 - tanh (B(i))) - ((i * 8) * S_E) / pi;
      F(i) = (i / (tanh (B(i)) + B(i) / cosh (B(i)) ^ 2)) * R;
    end
  end
end
