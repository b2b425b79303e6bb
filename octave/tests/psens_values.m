function v = psens_values (statements, names)
  % Runs statements in the psens program and reads back the named variables at full precision
  % (17 significant digits round-trip a double), with their shape and their imaginary part.
  script = [statements "\n"];
  for k = 1:numel (names)
    n = names{k};
    script = [script sprintf(["fprintf('%%s=', '%s'); fprintf('%%d ', size(%s)); fprintf('|'); " ...
                              "fprintf('%%.17g ', real(%s)); fprintf('|'); " ...
                              "fprintf('%%.17g ', imag(%s)); fprintf('\\n');\n"], n, n, n, n)];
  end
  [status, text] = psens_script (script);
  if status != 0
    error ('psens failed: %s', text);
  end
  v = struct ();
  for line = strsplit (strtrim (text), "\n")
    parts = regexp (line{1}, '^(\w+)=([^|]*)\|([^|]*)\|([^|]*)$', 'tokens', 'once');
    if isempty (parts)
      continue;
    end
    shape = str2num (parts{2});
    v.(parts{1}) = reshape (str2num (parts{3}) + 1i * str2num (parts{4}), shape);
  end
  for k = 1:numel (names)
    if ! isfield (v, names{k})
      error ('psens did not give %s: %s', names{k}, text);
    end
  end
end
