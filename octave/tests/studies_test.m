function studies_test ()
  % The linearity and strain-profile studies drawn in Octave, against the figures psens draws.
  % A linearity error is the small difference of two outputs near full scale, in percent of it:
  % their rounding (the hosts' roots and cosh differ in the last bits) is relative to 100 %.
  for choice = 1:4
    check_study (sprintf ('linearity_sweep (%d, in)', choice), 100);
  end
  % No pressure: the full-scale output is 0 and every error is NaN, drawn as such.
  check_study ('linearity_sweep (1, [0 1 5 1000 20 100 10 27])', 100);
  for choice = 1:2
    check_study (sprintf ('disk_profile_plot (%d, in)', choice));
  end
  for choice = 1:3
    check_study (sprintf ('panel_profile_plot (%d, in)', choice));
  end
  % Another choice draws nothing but still labels the axes (Octave warns that the legend has
  % nothing to name).
  state = warning ('off', 'all');
  check_study ('disk_profile_plot (3, in)');
  check_study ('panel_profile_plot (0, in)');
  warning (state);
end
