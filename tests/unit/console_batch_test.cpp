/*
 * Shows that a ConsoleBatch holds back log and status lines until Flush or the end of its scope,
 * in the order they were made, and that printing is direct again afterwards. The fixture points
 * the global console state at a pipe and resets the progress globals, so tests don't inherit each
 * other's status.
 */
#include "services/report.h"
#include "services/state.h"
#include "services/unique.h"

#include <gtest/gtest.h>

namespace {

// Console mode printing into a real pipe, read back as a parent program would.
class BatchedConsole : public ::testing::Test {
  protected:
    void SetUp() override {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
        HANDLE reader = nullptr, writer = nullptr;
        // The same thread writes and later reads, so the buffer must hold all output of a test; a
        // full pipe would block the writer.
        ASSERT_TRUE(CreatePipe(&reader, &writer, &attributes, 1 << 20));
        reader_.reset(reader);
        writer_.reset(writer);
        ConsoleMode = true;
        ConsoleOut = writer_.get();
        CurrentStatus.clear();
        LastProgress = -1.0;
        ProgressBase = ProgressSpan = 0.0;
    }
    void TearDown() override {
        ConsoleOut = INVALID_HANDLE_VALUE;
        ConsoleMode = false;
    }
    std::string Printed() {
        std::string bytes;
        DWORD available = 0;
        // Peeking first matters because ReadFile would wait on an empty pipe whose writer is still
        // open.
        while (PeekNamedPipe(reader_.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            std::string chunk(available, '\0');
            DWORD got = 0;
            ReadFile(reader_.get(), chunk.data(), available, &got, nullptr);
            bytes.append(chunk.data(), got);
        }
        return bytes;
    }
    UniqueHandle reader_;
    UniqueHandle writer_;
};

TEST_F(BatchedConsole, LinesWaitForTheFlushAndKeepTheirOrder) {
    {
        ConsoleBatch batch;
        Log(L"[1/2] a");
        PostToUi(MsgStatus, L"Linking", 0);
        EXPECT_EQ(Printed(), "");
        batch.Flush();
        EXPECT_EQ(Printed(), "[1/2] a\nprogress 0.000 Linking\n");
        // Logged after the flush, so it can only appear through the batch's destructor.
        Log(L"\u00e9 last");
    }
    EXPECT_EQ(Printed(), "\xC3\xA9 last\n");
}

TEST_F(BatchedConsole, AfterTheBatchEveryLineGoesOutAtOnce) {
    { ConsoleBatch batch; }
    Log(L"direct");
    EXPECT_EQ(Printed(), "direct\n");
}

} // namespace
