function [setup, cases] = reference_cases (functions)
  % The rows of the shared reference table (tests/reference/values.txt, made by
  % tests/reference/make_values.m) for the named functions, as check_cases takes them: the
  % table's setup statements, and one row {label, expression, expected outputs, tolerance, floor}
  % per reference case. Arguments and expected values are written in the command language.
  here = fileparts (mfilename ('fullpath'));
  fid = fopen (fullfile (here, '..', '..', 'tests', 'reference', 'values.txt'));
  if fid < 0
    error ('reference_cases: cannot read tests/reference/values.txt');
  end
  setup = '';
  cases = cell (0, 5);
  while ischar (line = fgetl (fid))
    if isempty (line) || line(1) == '#'
      continue;
    end
    f = strtrim (strsplit (line, '|'));
    if strcmp (f{1}, 'setup')
      setup = f{2};
      eval (setup);
      continue;
    end
    if ! any (strcmp (f{1}, functions))
      continue;
    end
    want = cellfun (@eval, f(6:end), 'UniformOutput', false);
    cases(end + 1, :) = {sprintf('%s %s', f{1}, f{2}), sprintf('%s (%s)', f{1}, f{3}), want, ...
                         str2double(f{4}), str2double(f{5})};
  end
  fclose (fid);
  for k = 1:numel (functions)
    if ! any (strncmp (cases(:, 1), [functions{k} ' '], numel (functions{k}) + 1))
      error ('reference_cases: no reference rows for %s', functions{k});
    end
  end
end
