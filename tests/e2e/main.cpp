// Runs the end-to-end tests inside one private X server.
#include <gtest/gtest.h>

#include <memory>

#include "harness.h"

namespace {

// Googletest calls SetUp before the first test and TearDown after the last, so every GameRun finds
// DISPLAY already set.
class XServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { server_ = std::make_unique<e2e::XServer>(); }
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<e2e::XServer> server_;
};

}  // namespace

// Googletest owns and deletes the registered environment, so it must not be deleted here.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XServerEnvironment);
    return RUN_ALL_TESTS();
}
