function opt = option_pairs (caller, args, opt)
  % OPTION_PAIRS  Name-value options over their defaults.
  %
  %   opt = option_pairs (caller, args, defaults)
  %
  %   args      the name-value pairs a function was given (its varargin)
  %   defaults  a struct whose fields are the options and hold their defaults; a name
  %             matches a field without regard to case
  %
  %   Gives the defaults with the values given in args; the caller checks the values.
  %   A pair that is not whole, a name that is no text and an unknown name are errors
  %   that start with the caller's name.

  if mod (numel (args), 2) ~= 0
    error ('%s: options come as name-value pairs', caller);
  end
  names = fieldnames (opt);
  for k = 1:2:numel (args)
    name = args{k};
    if ~ ischar (name)
      error ('%s: an option name must be text', caller);
    end
    hit = find (strcmpi (name, names));
    if isempty (hit)
      error ('%s: unknown option ''%s'' (%s)', caller, name, strjoin (names', ', '));
    end
    opt.(names{hit}) = args{k + 1};
  end
end
