function [status, text] = psens_script (statements, options)
  % Runs statements in the psens program, from a script file (so that no shell quoting gets in
  % the way), in a scratch folder (so that a figure psens writes on its own lands nowhere).
  % Returns the exit status and what psens printed, stdout and stderr together.
  global PSENS_EXE
  if nargin < 2
    options = '';
  end
  dir = tempname ();
  mkdir (dir);
  script = fullfile (dir, 'statements.m');
  fid = fopen (script, 'w');
  fputs (fid, statements);
  fclose (fid);
  [status, text] = system (sprintf ('cd "%s" && "%s" %s "%s" 2>&1', dir, PSENS_EXE, options, script));
  confirm_recursive_rmdir (false, 'local');
  rmdir (dir, 's');
end
