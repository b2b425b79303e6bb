% Writes tests/reference/values.txt, the reference values that the C++ tests and the Octave tests
% both check the plug-ins against. Run from the repository's root:
%   octave-cli --no-gui --norc --quiet tests/reference/make_values.m
%
% Where the values come from:
%  - disk_linear_field: the closed form of the clamped circular plate by small-deflection theory,
%    eps_r = -3 q (1 - nu^2) (a^2 - 3 r^2) / (8 E h^2), eps_t = -3 q (1 - nu^2) (a^2 - r^2) /
%    (8 E h^2), E = 1.5e11 Pa, nu = 0.27, evaluated here;
%  - piezo at a table entry: 1 / (2 log 2), the factor at a reduced Fermi level of 0;
%  - the clamped square plate's edge-moment tables: octave/tests/edge_tables.m, in Octave's own
%    arithmetic;
%  - every other value: the documented value of the function at that point, to the digits
%    documented (this script does not compute those; it carries them, and rows that follow from
%    them, such as a doubled load, are formed from them here). No value is taken from the
%    plug-ins.
% Each row's tolerance is relative to the largest expected element (or to the floor when that
% is larger): one unit of the last documented digit where the row gives none ([]), 1e-12 for the
% closed forms.
here = fileparts (mfilename ('fullpath'));
if ! exist ('reference_out', 'var')  % set by the test that checks the table is this script's
  reference_out = fullfile (here, 'values.txt');
end
addpath (fullfile (here, '..', '..', 'octave', 'tests'));

E = 1.5e11; nu = 0.27; h = 20e-6; a = 1e-3;
disk = @(q, r) {-3 * q * (1 - nu ^ 2) * (a ^ 2 - 3 * r .^ 2) / (8 * E * h ^ 2), ...
                -3 * q * (1 - nu ^ 2) * (a ^ 2 - r .^ 2) / (8 * E * h ^ 2)};
both_complex = @(c) cellfun (@(v) complex (v, v), c, 'UniformOutput', false);
[~, ~, Ec, Fc] = edge_tables (1e5, 1e-3);
setup = sprintf (['h = 20e-6; a = 1e-3; AB = (1:52) * pi / 2; Z = zeros(1, 52); O = ones(1, 52); ' ...
                  'ABeven = AB; ABeven(2:2:52) = 99; Zeven = Z; Zeven(2:2:52) = 5; ' ...
                  'G_par = 22.4564; G_per = -6.7715; ' ...
                  'N0 = 0.6781 * 6 * sqrt(2) / pi ^ 2 / ((0.33 * 8.617e-05 * 300 / (4.135e-15 / (2 * pi))) ^ -1.5); ' ...
                  'Ec = [%s]; Fc = [%s];'], strtrim (sprintf ('%.17g ', Ec)), strtrim (sprintf ('%.17g ', Fc)));

closed = 17;  % digits written for a closed form
bridge = '2e-3, 20e-6, 100e-6, 400, 646.67';
cases = {
  % function, label, arguments, digits, tolerance, floor, expected outputs
  'disk_linear_field', 'centre', '1e5, 0, h, a', closed, 1e-12, 0, disk(1e5, 0)
  'disk_linear_field', 'rim', '1e5, 1e-3, h, a', closed, 1e-12, 1e-3, disk(1e5, 1e-3)
  'disk_linear_field', 'half', '1e5, 0.5e-3, h, a', closed, 1e-12, 0, disk(1e5, 0.5e-3)
  'disk_linear_field', 'sign change', '1e5, a / sqrt(3), h, a', closed, 1e-12, 1e-4, disk(1e5, a / sqrt(3))
  'disk_linear_field', 'no load', '0, 0.5e-3, h, a', closed, 0, 1, disk(0, 0.5e-3)
  'disk_linear_field', 'suction', '-1e5, 0, h, a', closed, 1e-12, 0, disk(-1e5, 0)
  'disk_linear_field', 'row', '[1e5 2e5], 0, h, a', closed, 1e-12, 0, disk([1e5 2e5], 0)
  'disk_linear_field', 'complex', 'complex(1e5, 1e5), 0, h, a', closed, 1e-12, 0, both_complex(disk(1e5, 0))
  'disk_membrane_field', 'centre', '1e5, 0, h, a', 6, [], 0, {-3.11619e-4, -3.11619e-4}
  'disk_membrane_field', 'half', '1e5, 0.5e-3, h, a', 6, [], 0, {-1.96758e-5, -3.42917e-4}
  'disk_membrane_field', 'rim', '1e5, 1e-3, h, a', 7, [], 1e-3, {1.060049e-3, 0}
  'disk_membrane_field', 'small load', '1e3, 0, h, a', 6, [], 0, {-5.76936e-6, -5.76936e-6}
  'disk_membrane_field', 'no load', '0, 0.5e-3, h, a', 6, 0, 1, {0, 0}
  'panel_linear_field', 'simply supported centre', '1e5, 0, h, a, AB, AB, Z, Z', 7, [], 0, {-3.414993e-4, -3.415036e-4}
  'panel_linear_field', 'simply supported quarter', '1e5, 0.25e-3, h, a, AB, AB, Z, Z', 7, [], 0, {-2.874684e-4, -2.440895e-4}
  'panel_linear_field', 'simply supported -quarter', '1e5, -0.25e-3, h, a, AB, AB, Z, Z', 7, [], 0, {-2.874684e-4, -2.440895e-4}
  'panel_linear_field', 'simply supported edge', '1e5, 0.5e-3, h, a, AB, AB, Z, Z', 7, 1e-10, 1e-4, {0, 0}
  'panel_linear_field', 'moments centre', '1e5, 0, h, a, AB, AB, O, O', 7, [], 0, {-3.569330e-2, -3.569330e-2}
  'panel_linear_field', 'moments quarter', '1e5, 0.25e-3, h, a, AB, AB, O, O', 7, [], 0, {-4.846745e-2, -2.090506e-2}
  'panel_linear_field', 'moments, no load', '0, 0, h, a, AB, AB, O, O', 7, [], 0, {-3.535180e-2, -3.535180e-2}
  'panel_linear_field', 'row of pressures', '[1e5 2e5 0], 0, h, a, AB, AB, Z, Z', 7, [], 0, {[1 2 0] * -3.414993e-4, [1 2 0] * -3.415036e-4}
  'panel_linear_field', 'clamped centre', '1e5, 0, h, a, AB, AB, Ec, Fc', 7, [], 0, {-1.633443e-4, -1.633485e-4}
  'panel_linear_field', 'clamped quarter', '1e5, 0.25e-3, h, a, AB, AB, Ec, Fc', 7, [], 0, {-7.276237e-5, -9.506320e-5}
  'panel_linear_field', 'clamped edge', '1e5, 0.5e-3, h, a, AB, AB, Ec, Fc', 7, [], 1e-4, {4.759110e-4, 0}
  'panel_linear_field', 'even entries unused', '1e5, 0, h, a, ABeven, ABeven, Zeven, Zeven', 7, [], 0, {-3.414993e-4, -3.415036e-4}
  'panel_membrane_field', 'centre', '0, h, a, 1e-5', 7, [], 0, {1.819736e-4, 1.819736e-4}
  'panel_membrane_field', 'quarter', '0.25e-3, h, a, 1e-5', 7, [], 0, {2.467401e-4, 1.286748e-4}
  'panel_membrane_field', '-quarter', '-0.25e-3, h, a, 1e-5', 7, [], 0, {2.467401e-4, 1.286748e-4}
  'panel_membrane_field', 'edge', '0.5e-3, h, a, 1e-5', 7, [], 1e-4, {3.115066e-4, 0}
  'panel_membrane_field', 'no deflection', '0.25e-3, h, a, 0', 7, 0, 1, {0, 0}
  'panel_membrane_field', 'other thickness', '0.25e-3, 1, a, 1e-5', 7, [], 0, {2.467401e-4, 1.286748e-4}
  'panel_membrane_field', 'thinner', '0.25e-3, 5e-6, a, 1e-5', 7, [], 0, {2.467401e-4, 1.286748e-4}
  'panel_membrane_field_b', 'centre', '0, h, a, 689500', 7, [], 0, {-8.840104e-4, -8.840104e-4}
  'panel_membrane_field_b', 'quarter', '0.25e-3, h, a, 689500', 7, [], 0, {-6.653275e-4, -4.624207e-4}
  'panel_membrane_field_b', '-quarter', '-0.25e-3, h, a, 689500', 7, [], 0, {-6.653275e-4, -4.624207e-4}
  'panel_membrane_field_b', 'edge', '0.5e-3, h, a, 689500', 7, [], 1e-3, {7.099496e-3, 0}
  'panel_membrane_field_b', 'row', '[0 0.25e-3 0.5e-3], h, a, 689500', 7, [], 0, {[-8.840104e-4 -6.653275e-4 7.099496e-3], [-8.840104e-4 -4.624207e-4 0]}
  'panel_membrane_field_b', 'double load', '0, h, a, 2 * 689500', 7, [], 0, {-2 * 8.840104e-4, -2 * 8.840104e-4}
  'panel_membrane_field_b', 'thinner', '0, 10e-6, a, 689500', 7, [], 0, {-2.314234e-3, -2.314234e-3}
  'panel_membrane_field_b', 'no load', '0.25e-3, h, a, 0', 7, 0, 1, {0, 0}
  'piezo', 'light doping', '1e16, 300, 1', 6, [], 0, {0.990980}
  'piezo', 'holes', '1e16, 300, 2', 6, [], 0, {0.990980}
  'piezo', 'other option', '1e16, 300, 7', 6, [], 0, {0.990980}
  'piezo', 'no doping', '0, 300, 1', 6, [], 0, {0.990980}
  'piezo', 'negative doping', '-1e18, 300, 1', 6, [], 0, {0.990980}
  'piezo', '400 K', '1e16, 400, 1', 6, [], 0, {0.743235}
  'piezo', '1e18', '1e18, 300, 1', 6, [], 0, {0.986151}
  'piezo', '1e19', '1e19, 300, 1', 6, [], 0, {0.876289}
  'piezo', '5e19', '5e19, 300, 1', 6, [], 0, {0.584552}
  'piezo', '1e20 holes', '1e20, 300, 2', 6, [], 0, {0.215417}
  'piezo', 'above the table', '1e21, 300, 1', 6, [], 0, {0.124953}
  'piezo', 'clamped at 600 K', '1e16, 600, 1', 6, [], 0, {0.990980 / 2}
  'piezo', 'at a table entry', 'N0, 300, 1', closed, 1e-6, 0, {1 / (2 * log(2))}
  'bridge_signal', 'circular, 100 um', ['1, 1e5, ' bridge ', 5000, G_par, G_per'], 6, [], 0, {21.4489}
  'bridge_signal', 'circular, 200 um', '1, 1e5, 2e-3, 20e-6, 200e-6, 800, 646.67, 5000, G_par, G_per', 6, [], 0, {26.5567}
  'bridge_signal', 'resistances scaled', '1, 1e5, 2e-3, 20e-6, 100e-6, 800, 2 * 646.67, 5000, G_par, G_per', 6, [], 0, {21.4489}
  'bridge_signal', 'supply doubled', ['1, 1e5, ' bridge ', 10000, G_par, G_per'], 6, [], 0, {2 * 21.4489}
  'bridge_signal', 'no gauge factor', ['1, 1e5, ' bridge ', 5000, 0, 0'], 6, 0, 1, {0}
  'bridge_signal', 'complex gauge factors', ['1, 1e5, ' bridge ', 5000, complex(G_par, 0), complex(G_per, 0)'], 6, [], 0, {21.4489}
  'bridge_signal', 'zero length, choice 1', '1, 1e5, 2e-3, 20e-6, 0, 400, 646.67, 5000, G_par, G_per', 6, 0, 1, {0}
  'bridge_signal', 'zero length, choice 4', '4, 1e5, 2e-3, 20e-6, 0, 400, 646.67, 5000, G_par, G_per', 6, 0, 1, {0}
  'bridge_signal', 'no load, choice 4', ['4, 0, ' bridge ', 5000, G_par, G_per'], 6, 1e-7, 1, {0}
};

% One value as an expression both command languages read: a number, a row, or complex(re, im).
function text = literal (v, digits)
  row = @(x) strtrim (sprintf (sprintf ('%%.%dg ', digits), x));
  wrap = @(x) ifelse_row (x, row (x));
  if iscomplex (v)
    text = sprintf ('complex(%s, %s)', wrap (real (v)), wrap (imag (v)));
  else
    text = wrap (v);
  end
end
function text = ifelse_row (x, body)
  if isscalar (x)
    text = body;
  else
    text = ['[' body ']'];
  end
end

out = fopen (reference_out, 'w');
fprintf (out, '# Reference values of the plug-ins, read by the C++ tests (tests/reference.hpp) and the\n');
fprintf (out, '# Octave tests (octave/tests/reference_cases.m). Made by tests/reference/make_values.m,\n');
fprintf (out, '# which says where each value comes from; edit that script, not this file.\n');
fprintf (out, '#\n');
fprintf (out, '# setup | statements run first (the same in psens and in Octave)\n');
fprintf (out, '# function | label | arguments | tolerance | floor | expected output 1 | expected output 2 ...\n');
fprintf (out, '# An output meets its expected value when every element is within tolerance times the\n');
fprintf (out, '# larger of its largest expected element (in magnitude) and the floor.\n');
fprintf (out, 'setup | %s\n', setup);
for k = 1:rows (cases)
  [fn, label, args, digits, tol, floor_, want] = cases{k, :};
  if isempty (tol)
    largest = max (cellfun (@(v) max (abs (v(:))), want));
    tol = 10 ^ (floor (log10 (largest)) - digits + 1) / largest;
    step = 10 ^ (floor (log10 (tol)) - 1);
    tol = ceil (tol / step) * step;  % written to two digits, rounded up
  end
  fields = cellfun (@(v) literal (v + 0, digits), want, 'UniformOutput', false);  % + 0: no -0
  fprintf (out, '%s | %s | %s | %.2g | %.3g | %s\n', fn, label, args, tol, floor_, strjoin (fields, ' | '));
end
fclose (out);
