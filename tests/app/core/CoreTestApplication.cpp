// The tests of the clock's model run in a core application object, as the
// clock's timer and signals need one; no display.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CoreTestApplication : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "horalia-test";
        static char* argv[] = {name, nullptr};
        FApplication = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { FApplication.reset(); }

private:
    std::unique_ptr<QCoreApplication> FApplication;
};

[[maybe_unused]] testing::Environment* const coreTestApplication =
    testing::AddGlobalTestEnvironment(new CoreTestApplication);

} // namespace
