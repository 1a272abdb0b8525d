// Linked into test programs that load plug-ins into their own process: a plug-in stays loaded
// from one test to the next, and once they are all done every plug-in unloads and gives back what
// it registered (services, commands, classes), as cadhost does at its exit.
#include "platform/host/hostsession.h"

#include <gtest/gtest.h>

namespace {

class UnloadPlugins : public ::testing::Environment {
public:
    void TearDown() override { platform::host::unload_all_plugins(); }
};

const ::testing::Environment* const kUnloadPlugins = ::testing::AddGlobalTestEnvironment(new UnloadPlugins);

}  // namespace
