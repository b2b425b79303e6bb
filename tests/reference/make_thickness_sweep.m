% Writes tests/reference/thickness_sweep.txt: what examples/thickness_sweep.m gives in Octave,
% which the example's test holds psens's run (and a fresh Octave run) to. Run from the
% repository's root once the Octave MEX files are built in build-release/octave:
%   octave-cli --no-gui --norc --quiet tests/reference/make_thickness_sweep.m
% The first lines are the table the example writes, the last its best length (um) and that
% length's output (mV), all with 17 significant digits.
root = pwd ();
addpath (fullfile (root, 'build-release', 'octave'));
addpath (fullfile (root, 'toolbox'));
addpath (fullfile (root, 'examples'));
graphics_toolkit ('gnuplot');
set (0, 'defaultfigurevisible', 'off');
work = tempname ();
mkdir (work);
cd (work);
out = evalc ('thickness_sweep');
table = csvread ('thickness_sweep.csv');
best = sscanf (out(strfind (out, 'best length'):end), 'best length %f um: %f mV');
cd (root);
confirm_recursive_rmdir (false);
rmdir (work, 's');
f = fopen (fullfile (root, 'tests', 'reference', 'thickness_sweep.txt'), 'w');
fprintf (f, [strjoin(repmat ({'%.17g'}, 1, columns (table)), ' ') "\n"], table');
fprintf (f, '%.17g %.17g\n', best);
fclose (f);
