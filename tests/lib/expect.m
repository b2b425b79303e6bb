% Runs every case of a case file in GNU Octave and writes what it gives, the file the library
% tests compare psens with:  octave-cli --no-gui tests/lib/expect.m tests/lib/numbers.cases
% A case is one line of statements that leaves its results in r, r2, r3; a line that starts with
% "!" must raise an error (its message is kept for the reader). Lines starting with "%" are notes.
args = argv ();
in = args{end};
out = regexprep (in, '\.cases$', '.expected');
text = fileread (in);
lines = strsplit (text, "\n");
f = fopen (out, 'w');
for k = 1:numel (lines)
  line = strtrim (lines{k});
  if (isempty (line) || line(1) == '%')
    continue;
  end
  fprintf (f, 'case %s\n', line);
  clear -x lines k f line in out text args
  expect_error = line(1) == '!';
  if (expect_error)
    line = line(2:end);
  end
  try
    eval ([line ';']);
    if (expect_error)
      fprintf (f, 'no error\n');
    end
  catch err
    fprintf (f, 'error %s\n', strtok (err.message, "\n"));
    continue;
  end
  names = {'r', 'r2', 'r3'};
  for j = 1:numel (names)
    if (! exist (names{j}, 'var'))
      continue;
    end
    v = eval (names{j});
    kind = 'real';
    if (ischar (v))
      kind = 'text';
    elseif (iscomplex (v))
      kind = 'complex';
    end
    v = double (v);
    fprintf (f, '%s %d %d %s', names{j}, rows (v), columns (v), kind);
    fprintf (f, ' %.17g', real (v(:)));
    if (strcmp (kind, 'complex'))
      fprintf (f, ' %.17g', imag (v(:)));
    end
    fprintf (f, '\n');
  end
end
fclose (f);
