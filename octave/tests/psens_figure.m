function fig = psens_figure (statements)
  % Runs statements in psens and reads back the figure they drew, from its JSON form. The JSON
  % writes non-finite numbers as the strings "NaN", "Inf" and "-Inf"; they come back as numbers.
  json = [tempname() '.json'];
  [status, text] = psens_script (statements, sprintf ('-o "%s"', json));
  if status != 0
    error ('psens failed: %s', text);
  end
  fig = jsondecode (fileread (json));
  delete (json);
  if ! iscell (fig.series)
    fig.series = num2cell (fig.series);
  end
  for k = 1:numel (fig.series)
    for f = {'x', 'y', 'y_imag'}
      if isfield (fig.series{k}, f{1})
        fig.series{k}.(f{1}) = numbers (fig.series{k}.(f{1}));
      end
    end
  end
end

function v = numbers (values)
  if iscell (values)
    v = cellfun (@(e) text_number (e), values);
  else
    v = values;
  end
  v = reshape (v, 1, []);
end

function x = text_number (e)
  if ischar (e)
    x = str2double (e);
  else
    x = e;
  end
end
