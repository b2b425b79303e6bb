function sensor_test ()
  % piezo, bridge_signal and bridge_samples in Octave: reference values, the same calls in psens, and messages.
  % bridge_signal reaches the strain plug-ins, roots, cosh and tanh through Octave by name.
  [setup, cases] = reference_cases ({'piezo', 'bridge_signal'});
  % Choices without a reference value are compared with psens only (tolerance []).
  others = {
    'bridge_signal circular, large deflection', 'bridge_signal (2, 1e5, 2e-3, 20e-6, 100e-6, 400, 646.67, 5000, G_par, G_per)', {NaN}, [], 1
    'bridge_signal square', 'bridge_signal (3, 1e5, 2e-3, 20e-6, 100e-6, 400, 646.67, 5000, G_par, G_per)', {NaN}, [], 1
    'bridge_signal square, large deflection', 'bridge_signal (4, 1e5, 2e-3, 20e-6, 100e-6, 400, 646.67, 5000, G_par, G_per)', {NaN}, [], 1
    'bridge_signal square, large deflection, complex', 'bridge_signal (4, 1e5, 1e-3, 5e-6, 100e-6, 400, 646.67, 5000, complex (G_par, 0), complex (G_per, 0))', {NaN}, [], 1
    'bridge_samples', 'bridge_samples (2e-3, 100e-6)', {1e-3 - (1:40) * 2.5e-6, 2.5e-6 * ones(1, 40)}, 1e-15, 0
  };
  cases = [cases; others];
  check_cases (setup, cases);

  % Large deflection meets small deflection at a low pressure, circular and square alike.
  for pair = [1 3; 2 4]  % columns: (small, large) circular, then square
    small = bridge_signal (pair(1), 100, 2e-3, 20e-6, 100e-6, 400, 646.67, 5000, 22.4564, -6.7715);
    large = bridge_signal (pair(2), 100, 2e-3, 20e-6, 100e-6, 400, 646.67, 5000, 22.4564, -6.7715);
    check_near (sprintf ('bridge_signal %d meets %d at low pressure', pair(2), pair(1)), large, small, 1e-3);
  end

  full = '1, 1e5, 2e-3, 20e-6, 100e-6, 400, 646.67, 5000, G_par, G_per';
  messages = {
    'piezo 2 inputs', 'piezo (1e16, 300);', 'variable option undefined, line 259'
    'piezo 4 inputs', 'piezo (1e16, 300, 1, 1);', 'Too many input arguments.'
    'piezo 2 outputs', '[o1, o2] = piezo (1e16, 300, 1);', 'Too many output arguments.'
    'piezo NaN', 'piezo (NaN, 300, 1);', 'Index exceeds matrix dimensions.'
    'bridge_signal no input', 'bridge_signal ();', 'variable q undefined, line 15'
    'bridge_signal choice only', 'bridge_signal (1);', 'variable q undefined, line 15'
    'bridge_signal 2 inputs, choice 4', 'bridge_signal (4, 1e5);', 'variable h undefined, line 17'
    'bridge_signal 2 inputs, choice 3', 'bridge_signal (3, 1e5);', 'variable a undefined, line 49'
    'bridge_signal 2 inputs, choice 1', 'bridge_signal (1, 1e5);', 'variable RL undefined, line 63'
    'bridge_signal 5 inputs', 'bridge_signal (1, 1e5, 2e-3, 20e-6, 100e-6);', 'variable G_par undefined, line 84'
    'bridge_signal 9 inputs', 'bridge_signal (1, 1e5, 2e-3, 20e-6, 100e-6, 400, 646.67, 5000, G_par);', 'variable G_per undefined, line 84'
    'bridge_signal 11 inputs', ['bridge_signal (' full ', 0);'], 'Too many input arguments.'
    'bridge_signal 2 outputs', ['[o1, o2] = bridge_signal (' full ');'], 'Too many output arguments.'
    'bridge_signal choice 5', 'bridge_signal (5, 1e5, 2e-3, 20e-6, 100e-6, 400, 646.67, 5000, G_par, G_per);', 'bridge_signal: choice must be 1, 2, 3 or 4.'
  };
  check_messages (setup, messages);
end
