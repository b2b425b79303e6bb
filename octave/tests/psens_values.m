function v = psens_values (statements, names)
  % Runs statements in the psens program and reads back the named variables at full precision.
  global PSENS_EXE
  out = [tempname() '.txt'];
  script = statements;
  for k = 1:numel (names)
    n = names{k};
    script = [script sprintf('; fprintf(''%%s'', ''%s=''); fprintf(''%%.17g '', real(%s)); fprintf(''|''); fprintf(''%%.17g '', imag(%s)); fprintf(''\\n'')', n, n, n)];
  end
  [status, text] = system (sprintf ('%s -e "%s"', PSENS_EXE, strrep (script, '"', '\"')));
  if status != 0
    error ('psens failed: %s', text);
  end
  v = struct ();
  for line = strsplit (strtrim (text), "\n")
    parts = regexp (line{1}, '^(\w+)=(.*)\|(.*)$', 'tokens', 'once');
    if isempty (parts)
      continue;
    end
    v.(parts{1}) = str2num (parts{2}) + 1i * str2num (parts{3});
  end
end
