% Runs every case of a case file in GNU Octave and writes what it gives, the file the library
% tests compare psens with:  octave-cli --no-gui tests/lib/expect.m tests/lib/numbers.cases
% A case is one line of statements that leaves its results in r, r2, r3; a line that starts with
% "!" must raise an error (its message is kept for the reader). Lines starting with "%" are notes.
% Cases run in a directory of their own, so that those that write files leave nothing behind.
expect_args = argv ();
expect_in = make_absolute_filename (expect_args{end});
expect_out = regexprep (expect_in, '\.cases$', '.expected');
expect_lines = strsplit (fileread (expect_in), "\n");
expect_file = fopen (expect_out, 'w');
expect_work = tempname ();
mkdir (expect_work);
cd (expect_work);
for expect_k = 1:numel (expect_lines)
  expect_line = strtrim (expect_lines{expect_k});
  if (isempty (expect_line) || expect_line(1) == '%')
    continue;
  end
  fprintf (expect_file, 'case %s\n', expect_line);
  clear -x expect_*
  expect_error = expect_line(1) == '!';
  if (expect_error)
    expect_line = expect_line(2:end);
  end
  try
    eval ([expect_line ';']);
    if (expect_error)
      fprintf (expect_file, 'no error\n');
    end
  catch expect_err
    fprintf (expect_file, 'error %s\n', strtok (expect_err.message, "\n"));
    continue;
  end
  for expect_name = {'r', 'r2', 'r3'}
    if (! exist (expect_name{1}, 'var'))
      continue;
    end
    expect_v = eval (expect_name{1});
    expect_kind = 'real';
    if (ischar (expect_v))
      expect_kind = 'text';
    elseif (iscomplex (expect_v))
      expect_kind = 'complex';
    end
    expect_v = double (expect_v);
    fprintf (expect_file, '%s %d %d %s', expect_name{1}, rows (expect_v), columns (expect_v),
             expect_kind);
    fprintf (expect_file, ' %.17g', real (expect_v(:)));
    if (strcmp (expect_kind, 'complex'))
      fprintf (expect_file, ' %.17g', imag (expect_v(:)));
    end
    fprintf (expect_file, '\n');
  end
end
fclose (expect_file);
cd (tempdir ());
confirm_recursive_rmdir (false);
rmdir (expect_work, 's');
