// Every plug-in's mexFunction through the host, with fuzzer-chosen argument counts, shapes,
// storage and values, and output counts. Any outcome but a result or a clear error is a finding.
#include <cstdint>
#include <vector>

#include "fuzz_input.hpp"
#include "host/core/host.hpp"

namespace {

const char* const kFunctions[] = {"disk_linear_field",
                                  "disk_membrane_field",
                                  "panel_linear_field",
                                  "panel_membrane_field",
                                  "panel_membrane_field_b",
                                  "piezo",
                                  "bridge_signal",
                                  "disk_profile_plot",
                                  "panel_profile_plot",
                                  "opt",
                                  "linearity_sweep",
                                  "roots",
                                  "sqrt",
                                  "log",
                                  "plot",
                                  "legend"};

psens::host::Host& fuzz_host() {
  static psens::host::Host host{{PSENS_PLUGIN_DIR}};
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  psens::fuzz::Bytes b(data, size);
  const char* name = kFunctions[b.next() % (sizeof(kFunctions) / sizeof(kFunctions[0]))];
  const int nlhs = b.next() % 4;
  const int nrhs = b.next() % 12;
  std::vector<psens::Matrix> in;
  for (int k = 0; k < nrhs; ++k) in.push_back(psens::fuzz::matrix(b));
  auto& host = fuzz_host();
  if (!host.is_function(name)) return 0;
  try {
    host.call(name, nlhs, in);
  } catch (const psens::host::Error&) {
    // A clear error is a fine answer.
  }
  return 0;
}
