function strain_test ()
  % The strain plug-ins in Octave: values, versions and messages.
  [er, et] = disk_linear_field (1e5, 0.5e-3, 20e-6, 1e-3);
  check_near ('disk_linear_field eps_r', er, -1.44859375e-4, 1e-12);
  check_near ('disk_linear_field eps_t', et, -4.34578125e-4, 1e-12);
  er_row = disk_linear_field ([1e5 2e5], 0, 20e-6, 1e-3);
  check_near ('disk_linear_field row', er_row, [-5.794375e-4 -1.158875e-3], 1e-12);
  [zr, zt] = disk_linear_field (complex (1e5, 1e5), 0, 20e-6, 1e-3);
  check_near ('disk_linear_field complex', zr, complex (-5.794375e-4, -5.794375e-4), 1e-12);
  check_error ('disk_linear_field 3 inputs', @() disk_linear_field (1, 2, 3), 'variable a undefined, line 18');
  check_error ('disk_linear_field 5 inputs', @() disk_linear_field (1, 2, 3, 4, 5), 'Too many input arguments.');
  check_error ('disk_linear_field 3 outputs', @() nargout_three (), 'Too many output arguments.');
  check_error ('disk_linear_field text', @() disk_linear_field (1, 'abc', 3, 4), ...
               'disk_linear_field: argument 2 (r) must be a numeric matrix, not text.');
end

function nargout_three ()
  [a, b, c] = disk_linear_field (1, 2, 3, 4);
end
