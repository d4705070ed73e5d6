/*
 * Checks the layers under the helper's connection: the text form of messages, the bounds and seals
 * on shared picture memory, and packets that carry descriptors over a Unix socket. Messages go
 * through encodeMessage and parseMessage, while malformed text is given to the parser alone. The
 * memory tests change one property at a time from a layout that works, so a refusal points at that
 * property. Nothing here needs a running server; each test builds its own bytes, memory files or
 * socket pair.
 */
#include "camera-extension/CameraProtocol.h"
#include "camera-extension/PacketSocket.h"
#include "camera-extension/SinkMemory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pellavo::camera;

// Stop and Closed have no fields, so for them the comparison rests on which alternative of the
// variant comes back. Both values of Clients are listed because a parser that fixed the flag would
// pass with one.
TEST(Protocol, EveryMessageReadsBackAsWritten) {
  const std::vector<Message> all = {
      message::Hello{"0.1.0/7", 4242, kDeviceUuid}, message::Memory{3, 1920, 1080, 7680},
      message::Frame{2, 1234.5, 1920, 1080, 7680},   message::Ack{1},
      message::Clients{true},                        message::Clients{false},
      message::Outputs{true, false},                 message::Quit{"1"},
      message::Stop{},                               message::Closed{}};
  for (const Message& m : all) {
    const QByteArray bytes = encodeMessage(m);
    const auto back = parseMessage(std::string_view(bytes.constData(), size_t(bytes.size())));
    ASSERT_TRUE(back) << bytes.constData();
    EXPECT_EQ(*back, m) << bytes.constData();
  }
}

// A message has one spelling: a leading zero, a doubled or trailing space, an exponent, a missing
// or extra field and a different letter case are each refused, as are numbers too large for their
// field.
TEST(Protocol, RefusesAnythingButTheExactForms) {
  for (const char* text :
       {"", "frame", "frame 1 2 1920 1080", "frame -1 0 1920 1080 7680", "frame 01 0 1920 1080 7680",
        "frame 1 nan 1920 1080 7680", "frame 1 inf 1920 1080 7680", "frame 1 1e9 1920 1080 7680",
        "frame 0 344444444444444444444444444444 1920 1080 7680", "frame 1 0 1920 1080 7680 ",
        "frame  1 0 1920 1080 7680", "frame 99999999999999999999 0 1 1 1", "clnt 2", "clnt", "clnt 1 1", "out 1",
        "hello 0.1.0 12 short", "hello 0.1.0 0 6D1F3A52-8C47-4E0B-9A21-3F5C7B2E9D14", "ack x", "quit", "quit ",
        "stop now", "closed 1", "closed ", "FRAME 1 0 1920 1080 7680", "mem 3 1920 1080"})
    EXPECT_FALSE(parseMessage(text)) << '"' << text << '"';
  EXPECT_FALSE(parseMessage(std::string(300, 'a')));
}

TEST(Protocol, QuitCarriesWhateverBytesCame) {
  // The length is given because the value holds a zero byte. "quit " is 5 bytes and the value 4,
  // which makes 9; without the length the string would end at the zero, after 7.
  const std::string binary("quit \x01\xff\x00z", 9);
  const auto m = parseMessage(binary);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<message::Quit>(*m).value, QByteArray("\x01\xff\x00z", 4));
}

TEST(Protocol, AFrameMustStayInsideItsSlot) {
  const message::Memory layout = standardLayout();
  const size_t mapped = kSlots * kSlotBytes;
  struct Case {
    message::Frame frame;
    size_t mapped;
    bool inside;
  };
  // A row of 1920 pixels at 4 bytes takes 7680 bytes, so a stride of 7000 cannot hold one and 3840
  // pixels would need 15360. The last slot ends exactly where the mapping does, which is why one
  // byte less refuses it.
  const Case cases[] = {
      {{0, 0, 1920, 1080, 7680}, mapped, true},
      {{2, 0, 1920, 1080, 7680}, mapped, true},
      {{3, 0, 1920, 1080, 7680}, mapped, false},       // past the last slot
      {{2, 0, 1920, 1080, 7680}, mapped - 1, false},   // a mapping cut short
      {{0, 0, 1920, 1081, 7680}, mapped, false},       // more rows than a slot holds
      {{0, 0, 3840, 1080, 7680}, mapped, false},
      {{0, 0, 1920, 1080, 15360}, mapped, false},      // a stride that walks into the next slot
      {{0, 0, 1920, 1080, 7000}, mapped, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frameInside(c.frame, layout, c.mapped), c.inside) << c.frame.slot << ' ' << c.frame.height << ' ' << c.frame.stride;
  // The mapping is large enough for all 40 slots here, so the refusal comes from the layout itself
  // and not from the size.
  message::Memory other = layout;
  other.slotCount = 40;
  EXPECT_FALSE(frameInside({0, 0, 1920, 1080, 7680}, other, 40 * kSlotBytes));
}

TEST(SinkMemoryTest, TheHelperMapsOnlyASealedFileOfTheFullSize) {
  auto made = SinkMemory::create();
  ASSERT_TRUE(made);
  (*made)->writableSlot(2)[5] = 77;
  // dup gives map a descriptor of its own, and the one held by made stays usable for the last
  // check below.
  auto mapped = SinkMemory::map(dup((*made)->fd()), standardLayout());
  ASSERT_TRUE(mapped);
  // The byte was written through the first mapping and is read through the second, which shows
  // both share the same pages.
  EXPECT_EQ((*mapped)->slot(2)[5], 77);

  // Unsealed: the sender could shrink it under the reader.
  const int loose = memfd_create("loose", MFD_CLOEXEC);
  // The file has the full size, so only its missing seals can cause the refusal.
  ASSERT_EQ(ftruncate(loose, off_t(kSlots * kSlotBytes)), 0);
  EXPECT_FALSE(SinkMemory::map(loose, standardLayout()));

  // Sealed but too small.
  const int small = memfd_create("small", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(ftruncate(small, off_t(kSlotBytes)), 0);
  // The size has to be set before this: once growing and shrinking are sealed, ftruncate can no
  // longer change it.
  ASSERT_EQ(fcntl(small, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
  EXPECT_FALSE(SinkMemory::map(small, standardLayout()));

  message::Memory odd = standardLayout();
  odd.stride = 8000;
  EXPECT_FALSE(SinkMemory::map(dup((*made)->fd()), odd));
}

// A peer that closes with our reply unread: what it sent before it left still
// reads, with its descriptor, and only then the end.
TEST(PacketSocketTest, APeerThatLeftWithOurReplyUnreadIsHeardToTheEnd) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  const int memory = memfd_create("passed", MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  ASSERT_TRUE(sendPacket(pair[0], "closed"));
  ASSERT_TRUE(sendPacket(pair[0], "stop", memory));
  // The packet in flight keeps its own reference to the file, so the sender can close its
  // descriptor before the other end has read.
  close(memory);
  // This reply is never read. On Linux, closing a Unix socket with unread data can make the other
  // end's next read report a reset ahead of the packets still queued, and receivePacket has to get
  // past that.
  ASSERT_TRUE(sendPacket(pair[1], "ack 1"));
  close(pair[0]);

  // Starts as true so that the check after the first packet proves receivePacket clears it.
  bool closed = true;
  auto first = receivePacket(pair[1], &closed);
  ASSERT_TRUE(first);
  EXPECT_FALSE(closed);
  EXPECT_EQ(first->bytes, "closed");
  auto second = receivePacket(pair[1], &closed);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->bytes, "stop");
  EXPECT_EQ(second->fds.size(), 1u);
  // Received descriptors belong to the receiver and would leak if it did not close them.
  closeAll(second->fds);
  EXPECT_FALSE(receivePacket(pair[1], &closed));
  EXPECT_TRUE(closed);
  close(pair[1]);
}
