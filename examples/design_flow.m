% A design flow to start from: the figures of merit of one circular design, circular
% against square over the thickness, and the yield of 1000 wafers under process spread.
% Runs in psens (psens examples/design_flow.m) and in Octave after
% addpath('toolbox') and addpath('build-release/octave').

in = [15 1 5 1000 20 100 10 27];   % psi, strips, um, um, um, ohm/sq, um, degC

% 1. What does this design give?
design_summary (1, in);

% 2. Circular against square, large deflection, for 10 to 30 um thick diaphragms.
figure (1);
design_sweep ([2 4], in, 'thickness', 10:2.5:30);
print ('-dpngcairo', 'design_thickness.png');

% 3. How many of 1000 sensors meet the sensitivity and linearity spec, with 0.2 um
%    spread in width, 10 um in size, 0.5 um in thickness and 3 ohm/sq in the sheet?
%    With no output, design_yield draws the two histograms against their limits and
%    prints the summary.
sigma = [0 0 0.2 10 0.5 3 0.5 0];
limits = struct ('S_psi', [0.07 0.09], 'NL_bfsl', [-0.25 0.25]);
figure (2);
design_yield (1, in, sigma, 1000, 'Limits', limits);
print ('-dpngcairo', 'design_yield.png');
