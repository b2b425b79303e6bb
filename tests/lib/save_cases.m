% The variables of the save and load test, and the file Octave saves for them, which psens must
% write the same and load back:  octave-cli --no-gui tests/lib/save_cases.m  (in tests/lib)
x = [1.5 2; pi -4e-300];
y = 3.25;
s = 'hello';
t = ['ab'; 'cd'];
z = [1+2i, 3];
w = 2 - 0.5i;
e = [];
n = [NaN Inf -Inf];
save saved_by_octave.txt x y s t z w e n
