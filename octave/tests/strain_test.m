function strain_test ()
  % The five strain plug-ins in Octave: reference values, the same calls in psens, and messages.
  [~, ~, Ec_now, Fc_now] = edge_tables (1e5, 1e-3);
  check_near ('clamped plate tables, E(1)', Ec_now(1), -4.80012e-3, 1e-5);
  [setup, cases] = reference_cases ({'disk_linear_field', 'disk_membrane_field', 'panel_linear_field', ...
                                     'panel_membrane_field', 'panel_membrane_field_b'});
  check_cases (setup, cases);
  % The reference table holds the clamped plate's tables as edge_tables makes them today.
  eval (setup);
  check_near ('reference table E', Ec, Ec_now, 1e-15);
  check_near ('reference table F', Fc, Fc_now, 1e-15);

  % With no output requested, the first output is the answer.
  disk_linear_field (1e5, 0.5e-3, 20e-6, 1e-3);
  half = cases{strcmp (cases(:, 1), 'disk_linear_field half'), 3};
  check_near ('disk_linear_field answer', ans, half{1}, 1e-12);
  % A complex input of zero imaginary part still runs the complex version.
  check_true ('disk_linear_field complex version', iscomplex (disk_linear_field (complex (1e5, 1e5), 0, 20e-6, 1e-3)));

  messages = {
    'disk_linear_field no input', 'disk_linear_field ();', 'variable q undefined, line 18'
    'disk_linear_field 3 inputs', 'disk_linear_field (1, 2, 3);', 'variable a undefined, line 18'
    'disk_linear_field 5 inputs', 'disk_linear_field (1, 2, 3, 4, 5);', 'Too many input arguments.'
    'disk_linear_field 5 inputs, 3 outputs', '[o1, o2, o3] = disk_linear_field (1, 2, 3, 4, 5);', 'Too many input arguments.'
    'disk_linear_field 3 outputs', '[o1, o2, o3] = disk_linear_field (1, 2, 3, 4);', 'Too many output arguments.'
    'disk_linear_field text', 'disk_linear_field (1, ''abc'', 3, 4);', 'disk_linear_field: argument 2 (r) must be a numeric matrix, not text.'
    'disk_linear_field shapes', 'disk_linear_field (ones (2, 3), 0, [1 2], 1);', 'Inner matrix dimensions must agree. (operator *: 1x2 and 1x2)'
    'disk_membrane_field 2 inputs', 'disk_membrane_field (1, 2);', 'variable h undefined, line 16'
    'disk_membrane_field 3 inputs', 'disk_membrane_field (1, 2, 3);', 'variable a undefined, line 19'
    'panel_linear_field 2 inputs', 'panel_linear_field (1, 2);', 'variable h undefined, line 11'
    'panel_linear_field 3 inputs', 'panel_linear_field (1, 2, h);', 'variable a undefined, line 15'
    'panel_linear_field 4 inputs', 'panel_linear_field (1e5, 0, h, a);', 'variable A undefined, line 32'
    'panel_linear_field 5 inputs', 'panel_linear_field (1e5, 0, h, a, AB);', 'variable B undefined, line 32'
    'panel_linear_field 6 inputs', 'panel_linear_field (1e5, 0, h, a, AB, AB);', 'variable E undefined, line 40'
    'panel_linear_field 7 inputs', 'panel_linear_field (1e5, 0, h, a, AB, AB, Z);', 'variable F undefined, line 45'
    'panel_linear_field 9 inputs', 'panel_linear_field (1e5, 0, h, a, AB, AB, Z, Z, 1);', 'Too many input arguments.'
    'panel_linear_field short table', 'panel_linear_field (1e5, 0, h, a, 1:10, AB, Z, Z);', 'Index exceeds matrix dimensions.'
    'panel_membrane_field 1 input', 'panel_membrane_field (0);', 'variable h undefined, line 12'
    'panel_membrane_field 3 inputs', 'panel_membrane_field (0, h, a);', 'variable w0 undefined, line 16'
    'panel_membrane_field_b 1 input', 'panel_membrane_field_b (0);', 'variable h undefined, line 13'
    'panel_membrane_field_b 2 inputs', 'panel_membrane_field_b (0, h);', 'variable a undefined, line 18'
    'panel_membrane_field_b 3 outputs', '[o1, o2, o3] = panel_membrane_field_b (0, h, a, 1);', 'Too many output arguments.'
  };
  check_messages (setup, messages);
end
