function message = psens_error (statements)
  % The message with which psens ends statements that must fail ("" when they do not fail).
  [status, text] = psens_script (statements);
  message = '';
  if status == 0
    return;
  end
  found = regexp (text, '^error: (.*)$', 'tokens', 'once', 'lineanchors', 'dotexceptnewline');
  if isempty (found)
    error ('psens failed without a message: %s', text);
  end
  message = strtrim (found{1});
end
