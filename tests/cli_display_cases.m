% The statements of cli_display_test.cpp, in its order. GNU Octave prints for them exactly
% what the test expects psens to print: octave-cli --no-gui tests/cli_display_cases.m
format short
a = 5
a = -5
b = -5.7944e-04
c = 100.5
d = 12345.6
e = 0.05
f = 0.5
b1 = 1234.5
am = 0.001
u = 1e5
a1 = 1234567
a2 = 12345678
v = 2^53
x = -0
ae = Inf
af = -Inf
ag = NaN
g = [1.5 2.25]
h = [1 -2 3]
k = [1 Inf]
l = [1.5 NaN]
b7 = [1 NaN -Inf]
m = [1e-4 1]
n = [100000.5 2]
a8 = [0.5 123.25]
a9 = [0.05 1]
ad = [1 0.5; 0 -2]
ao = [1.5 0]
ak = [1e5 1]
y = [1;2;3]
b8 = [1;-2.5]
c2 = [1e-10 1e10]
o = [1+2i 3-4i]
p = 0.5+0.25i
aa = 2i
ab = -1.5 - 2.5i
c1 = 3 - 4i
c = complex(1,0)
b3 = complex(1e-4,0)
b5 = 1e5+2i
ah = 1e-5+1i
q = [1.5+2i; 3-0.25i]
b4 = [1+0.5i 100+2i]
ap = complex([1 2], 0)
r = []
t = zeros(0,3)
t = 1:0
s = 'text'
aj = ''
ai = ['ab';'cd']
format long
d1 = pi
d2 = 0.5
d3 = 0.05
d5 = 100.5
d6 = 12345.6
e9 = 123456789.5
er = -1.44859375e-4
e3 = 123456789
e4 = 1e15
e5 = 1e16
d7 = [pi; exp(1)]
d8 = [1 2 3]
d9 = [0.5 1234.5]
f1 = [1.5 -2]
e1 = 1+2.5i
e2 = complex(-1.448593750000000e-04, 0)
format short
z = 1:17
w = (1:9)*1000.5
c = (1:12) + 2i
disp(1:18)
disp(5); disp(-0.5); disp([1 2]); disp(3+4i); disp('hi')
disp([]); disp(zeros(0,3)); disp([1.5;2])
x = 1; y = 2, z = 3;
x
x + 1
[q, w] = size(ones(2, 3))
[~, w] = size(ones(2, 3))
v = [1 2]; v(2) = 5
for k = 1:2, k, end
