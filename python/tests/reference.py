"""Reference values of the plug-ins, the rows the C++ tests check (tests/*_test.cpp): function,
inputs, the expected outputs element by element, and the tolerance: an int is the number of
significant digits the expected values are given to, a float a relative tolerance."""
import math

H, A = 20e-6, 1e-3
AB = [m * math.pi / 2 for m in range(1, 53)]
ZERO, ONE = [0.0] * 52, [1.0] * 52


def _pl(q, x, ef):
    return (q, x, H, A, AB, AB, ef, ef)


BRIDGE = (1, 1e5, 2e-3, 20e-6, 100e-6, 400, 646.67, 5000, 22.4564, -6.7715)

ROWS = [
    # label, function, inputs, expected outputs, tolerance
    ("dlf_centre", "disk_linear_field", (1e5, 0, H, A), [[-5.794375e-4], [-5.794375e-4]], 1e-9),
    ("dlf_rim", "disk_linear_field", (1e5, 1e-3, H, A), [[1.158875e-3], [0.0]], 1e-9),
    ("dlf_half", "disk_linear_field", (1e5, 0.5e-3, H, A), [[-1.44859375e-4], [-4.34578125e-4]],
     1e-9),
    ("dlf_zero_radial", "disk_linear_field", (1e5, A / math.sqrt(3), H, A),
     [[0.0], [-3.86291667e-4]], 1e-9),
    ("dlf_no_load", "disk_linear_field", (0, 0.3e-3, H, A), [[0.0], [0.0]], 1e-9),
    ("dlf_suction", "disk_linear_field", (-1e5, 0, H, A), [[5.794375e-4], [5.794375e-4]], 1e-9),
    ("disk_centre", "disk_membrane_field", (1e5, 0, H, A), [[-3.11619e-4], [-3.11619e-4]], 6),
    ("disk_half", "disk_membrane_field", (1e5, 0.5e-3, H, A), [[-1.96758e-5], [-3.42917e-4]], 6),
    ("disk_rim", "disk_membrane_field", (1e5, 1e-3, H, A), [[1.060049e-3], [0]], 7),
    ("disk_small_load", "disk_membrane_field", (1e3, 0, H, A), [[-5.76936e-6], [-5.76936e-6]], 6),
    ("disk_no_load", "disk_membrane_field", (0, 0.5e-3, H, A), [[0], [0]], 7),
    ("panel_ss_centre", "panel_linear_field", _pl(1e5, 0, ZERO), [[-3.414993e-4], [-3.415036e-4]],
     7),
    ("panel_ss_quarter", "panel_linear_field", _pl(1e5, 0.25e-3, ZERO),
     [[-2.874684e-4], [-2.440895e-4]], 7),
    ("panel_ss_quarter_neg", "panel_linear_field", _pl(1e5, -0.25e-3, ZERO),
     [[-2.874684e-4], [-2.440895e-4]], 7),
    ("panel_ss_edge", "panel_linear_field", _pl(1e5, 0.5e-3, ZERO), [[0], [0]], 7),
    ("panel_moments_centre", "panel_linear_field", _pl(1e5, 0, ONE),
     [[-3.569330e-2], [-3.569330e-2]], 7),
    ("panel_moments_quarter", "panel_linear_field", _pl(1e5, 0.25e-3, ONE),
     [[-4.846745e-2], [-2.090506e-2]], 7),
    ("panel_moments_only", "panel_linear_field", _pl(0, 0, ONE), [[-3.535180e-2], [-3.535180e-2]],
     7),
    ("panel_pressure_row", "panel_linear_field", ([1e5, 2e5, 0], 0, H, A, AB, AB, ZERO, ZERO),
     [[-3.414993e-4, -6.82999e-4, 0], [-3.415036e-4, -6.83007e-4, 0]], 6),
    ("membrane_centre", "panel_membrane_field", (0, H, A, 1e-5), [[1.819736e-4], [1.819736e-4]], 7),
    ("membrane_quarter", "panel_membrane_field", (0.25e-3, H, A, 1e-5),
     [[2.467401e-4], [1.286748e-4]], 7),
    ("membrane_quarter_neg", "panel_membrane_field", (-0.25e-3, H, A, 1e-5),
     [[2.467401e-4], [1.286748e-4]], 7),
    ("membrane_other_h", "panel_membrane_field", (0.25e-3, 5e-6, A, 1e-5),
     [[2.467401e-4], [1.286748e-4]], 7),
    ("membrane_edge", "panel_membrane_field", (0.5e-3, H, A, 1e-5), [[3.115066e-4], [0]], 7),
    ("membrane_flat", "panel_membrane_field", (0.25e-3, H, A, 0), [[0], [0]], 7),
    ("tension_row", "panel_membrane_field_b", ([0, 0.25e-3, 0.5e-3], H, A, 689500),
     [[-8.840104e-4, -6.653275e-4, 7.099496e-3], [-8.840104e-4, -4.624207e-4, 0]], 7),
    ("tension_quarter_neg", "panel_membrane_field_b", (-0.25e-3, H, A, 689500),
     [[-6.653275e-4], [-4.624207e-4]], 7),
    ("tension_thin", "panel_membrane_field_b", (0, 10e-6, A, 689500),
     [[-2.314234e-3], [-2.314234e-3]], 7),
    ("tension_double_pressure", "panel_membrane_field_b", (0, H, A, 2 * 689500),
     [[-1.76802e-3], [-1.76802e-3]], 6),
    ("tension_no_load", "panel_membrane_field_b", (0.25e-3, H, A, 0), [[0], [0]], 7),
    ("piezo_light", "piezo", (1e16, 300, 1), [[0.990980]], 1e-6),
    ("piezo_light_holes", "piezo", (1e16, 300, 2), [[0.990980]], 1e-6),
    ("piezo_other_option", "piezo", (1e16, 300, 7), [[0.990980]], 1e-6),
    ("piezo_400K", "piezo", (1e16, 400, 1), [[0.743235]], 1e-6),
    ("piezo_1e18", "piezo", (1e18, 300, 1), [[0.986151]], 1e-6),
    ("piezo_1e19", "piezo", (1e19, 300, 1), [[0.876289]], 1e-6),
    ("piezo_5e19", "piezo", (5e19, 300, 1), [[0.584552]], 1e-6),
    ("piezo_1e20_holes", "piezo", (1e20, 300, 2), [[0.215417]], 2e-6),
    ("piezo_1e21", "piezo", (1e21, 300, 1), [[0.124953]], 2e-6),
    ("piezo_negative_doping", "piezo", (-1e18, 300, 1), [[0.990980]], 1e-6),
    ("piezo_no_doping", "piezo", (0, 300, 1), [[0.990980]], 1e-6),
    ("bridge_circular_small", "bridge_signal", BRIDGE, [[21.4489]], 5e-6),
    ("bridge_longer_gauge", "bridge_signal", BRIDGE[:4] + (200e-6, 800) + BRIDGE[6:],
     [[26.5567]], 5e-6),
]

# The documented design of the studies: [P n w D h Rs Le T].
DESIGN = [15, 1, 5, 1000, 20, 100, 10, 27]
STUDIES = [("opt", 1), ("opt", 4), ("linearity_sweep", 3), ("disk_profile_plot", 2),
           ("panel_profile_plot", 3)]
