function strain_test ()
  % The five strain plug-ins in Octave: reference values, the same calls in psens, and messages.
  [~, ~, Ec, Fc] = edge_tables (1e5, 1e-3);
  check_near ('clamped plate tables, E(1)', Ec(1), -4.80012e-3, 1e-5);
  setup = sprintf (['h = 20e-6; a = 1e-3; AB = (1:52) * pi / 2; Z = zeros (1, 52); O = ones (1, 52);\n' ...
                    'ABeven = AB; ABeven(2:2:52) = 99; Zeven = Z; Zeven(2:2:52) = 5;\n' ...
                    'Ec = [%s];\nFc = [%s];'], sprintf ('%.17g ', Ec), sprintf ('%.17g ', Fc));
  cases = {
    % label, expression, expected outputs, tolerance, floor
    'disk_linear_field centre', 'disk_linear_field (1e5, 0, h, a)', {-5.794375e-4, -5.794375e-4}, 1e-12, 0
    'disk_linear_field rim', 'disk_linear_field (1e5, 1e-3, h, a)', {1.158875e-3, 0}, 1e-12, 1e-3
    'disk_linear_field half', 'disk_linear_field (1e5, 0.5e-3, h, a)', {-1.44859375e-4, -4.34578125e-4}, 1e-12, 0
    'disk_linear_field sign change', 'disk_linear_field (1e5, a / sqrt (3), h, a)', {0, -3.86291666666667e-4}, 1e-12, 1e-4
    'disk_linear_field no load', 'disk_linear_field (0, 0.5e-3, h, a)', {0, 0}, 0, 1
    'disk_linear_field row', 'disk_linear_field ([1e5 2e5], 0, h, a)', {[-5.794375e-4 -1.158875e-3], [-5.794375e-4 -1.158875e-3]}, 1e-12, 0
    'disk_linear_field complex', 'disk_linear_field (complex (1e5, 1e5), 0, h, a)', {complex(-5.794375e-4, -5.794375e-4), complex(-5.794375e-4, -5.794375e-4)}, 1e-12, 0
    'disk_membrane_field centre', 'disk_membrane_field (1e5, 0, h, a)', {-3.11619e-4, -3.11619e-4}, 2e-6, 0
    'disk_membrane_field half', 'disk_membrane_field (1e5, 0.5e-3, h, a)', {-1.96758e-5, -3.42917e-4}, 2e-6, 0
    'disk_membrane_field rim', 'disk_membrane_field (1e5, 1e-3, h, a)', {1.060049e-3, 0}, 1e-6, 1e-3
    'disk_membrane_field small load', 'disk_membrane_field (1e3, 0, h, a)', {-5.76936e-6, -5.76936e-6}, 2e-6, 0
    'disk_membrane_field no load', 'disk_membrane_field (0, 0.5e-3, h, a)', {0, 0}, 0, 1
    'panel_linear_field simply supported centre', 'panel_linear_field (1e5, 0, h, a, AB, AB, Z, Z)', {-3.414993e-4, -3.415036e-4}, 1e-6, 0
    'panel_linear_field simply supported quarter', 'panel_linear_field (1e5, 0.25e-3, h, a, AB, AB, Z, Z)', {-2.874684e-4, -2.440895e-4}, 1e-6, 0
    'panel_linear_field simply supported -quarter', 'panel_linear_field (1e5, -0.25e-3, h, a, AB, AB, Z, Z)', {-2.874684e-4, -2.440895e-4}, 1e-6, 0
    'panel_linear_field simply supported edge', 'panel_linear_field (1e5, 0.5e-3, h, a, AB, AB, Z, Z)', {0, 0}, 1e-10, 1e-4
    'panel_linear_field moments centre', 'panel_linear_field (1e5, 0, h, a, AB, AB, O, O)', {-3.569330e-2, -3.569330e-2}, 1e-6, 0
    'panel_linear_field moments quarter', 'panel_linear_field (1e5, 0.25e-3, h, a, AB, AB, O, O)', {-4.846745e-2, -2.090506e-2}, 1e-6, 0
    'panel_linear_field moments, no load', 'panel_linear_field (0, 0, h, a, AB, AB, O, O)', {-3.535180e-2, -3.535180e-2}, 1e-6, 0
    'panel_linear_field row of pressures', 'panel_linear_field ([1e5 2e5], 0, h, a, AB, AB, Z, Z)', {[-3.414993e-4 -6.829986e-4], [-3.415036e-4 -6.830072e-4]}, 1e-6, 0
    'panel_linear_field clamped centre', 'panel_linear_field (1e5, 0, h, a, AB, AB, Ec, Fc)', {-1.633443e-4, -1.633485e-4}, 1e-6, 0
    'panel_linear_field clamped quarter', 'panel_linear_field (1e5, 0.25e-3, h, a, AB, AB, Ec, Fc)', {-7.276237e-5, -9.506320e-5}, 1e-6, 0
    'panel_linear_field clamped edge', 'panel_linear_field (1e5, 0.5e-3, h, a, AB, AB, Ec, Fc)', {4.759110e-4, 0}, 1e-6, 1e-4
    'panel_linear_field even entries unused', 'panel_linear_field (1e5, 0, h, a, ABeven, ABeven, Zeven, Zeven)', {-3.414993e-4, -3.415036e-4}, 1e-6, 0
    'panel_linear_field complex', 'panel_linear_field (complex (1e5, 0), 0, h, a, AB, AB, Z, Z)', {-3.414993e-4, -3.415036e-4}, 1e-6, 0
    'panel_membrane_field centre', 'panel_membrane_field (0, h, a, 1e-5)', {1.819736e-4, 1.819736e-4}, 1e-6, 0
    'panel_membrane_field quarter', 'panel_membrane_field (0.25e-3, h, a, 1e-5)', {2.467401e-4, 1.286748e-4}, 1e-6, 0
    'panel_membrane_field -quarter', 'panel_membrane_field (-0.25e-3, h, a, 1e-5)', {2.467401e-4, 1.286748e-4}, 1e-6, 0
    'panel_membrane_field edge', 'panel_membrane_field (0.5e-3, h, a, 1e-5)', {3.115066e-4, 0}, 1e-6, 1e-4
    'panel_membrane_field no deflection', 'panel_membrane_field (0.25e-3, h, a, 0)', {0, 0}, 0, 1
    'panel_membrane_field other thickness', 'panel_membrane_field (0.25e-3, 1, a, 1e-5)', {2.467401e-4, 1.286748e-4}, 1e-6, 0
    'panel_membrane_field complex deflection', 'panel_membrane_field (0.25e-3, h, a, complex (1e-5, 0))', {2.467401e-4, 1.286748e-4}, 1e-6, 0
    'panel_membrane_field_b centre', 'panel_membrane_field_b (0, h, a, 689500)', {-8.840104e-4, -8.840104e-4}, 1e-6, 0
    'panel_membrane_field_b quarter', 'panel_membrane_field_b (0.25e-3, h, a, 689500)', {-6.653275e-4, -4.624207e-4}, 1e-6, 0
    'panel_membrane_field_b -quarter', 'panel_membrane_field_b (-0.25e-3, h, a, 689500)', {-6.653275e-4, -4.624207e-4}, 1e-6, 0
    'panel_membrane_field_b edge', 'panel_membrane_field_b (0.5e-3, h, a, 689500)', {7.099496e-3, 0}, 1e-6, 1e-3
    'panel_membrane_field_b row', 'panel_membrane_field_b ([0 0.25e-3 0.5e-3], h, a, 689500)', {[-8.840104e-4 -6.653275e-4 7.099496e-3], [-8.840104e-4 -4.624207e-4 0]}, 1e-6, 0
    'panel_membrane_field_b double load', 'panel_membrane_field_b (0, h, a, 2 * 689500)', {-2 * 8.840104e-4, -2 * 8.840104e-4}, 1e-6, 0
    'panel_membrane_field_b thinner', 'panel_membrane_field_b (0, 10e-6, a, 689500)', {-2.314234e-3, -2.314234e-3}, 1e-6, 0
    'panel_membrane_field_b no load', 'panel_membrane_field_b (0.25e-3, h, a, 0)', {0, 0}, 0, 1
  };
  check_cases (setup, cases);

  % With no output requested, the first output is the answer.
  disk_linear_field (1e5, 0.5e-3, 20e-6, 1e-3);
  check_near ('disk_linear_field answer', ans, -1.44859375e-4, 1e-12);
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
