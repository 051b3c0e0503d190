// Runs the end-to-end tests inside one private X server.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

class XServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { e2e::StartXServer(); }
    void TearDown() override { e2e::StopXServer(); }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XServerEnvironment);
    return RUN_ALL_TESTS();
}
