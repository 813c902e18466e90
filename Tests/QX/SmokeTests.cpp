/*
 * Checks in one pass that the foundation headers build and work together: a round trip through the
 * memory channels in network byte order, a read past the end, a counted PagedArray, a DataBuffer
 * resize and UniString::Printf.
 */
#include "QX/MemoryOBinaryChannel.h"
#include "QX/MemoryIBinaryChannel.h"
#include "QX/OChannelX.h"
#include "QX/IChannelX.h"
#include "QX/Ref.h"
#include "QX/PagedArray.h"
#include "QX/IOException.h"
#include "Varnhold/Commons/DataBuffer.h"
#include <gtest/gtest.h>
TEST(Smoke, RoundTrip) {
  QX::MemoryOBinaryChannel out; QX::OChannelX x(out, QX::GetNetworkByteOrderOProtocolX());
  x.Write(1u); x.Write(QX::UniString("héllo")); x.Write(true);
  // 4 bytes for the integer, 4 for the text's length prefix, 6 for héllo in UTF-8 where é takes
  // two bytes, and 1 for the flag.
  EXPECT_EQ(out.GetSize(), 4u+4u+6u+1u);
  QX::MemoryIBinaryChannel in(out.GetBytes()); QX::IChannelX y(in, QX::GetNetworkByteOrderIProtocolX());
  EXPECT_EQ(y.ReadUInt32(), 1u); EXPECT_EQ(y.ReadString(), "héllo"); EXPECT_TRUE(y.ReadBool());
  EXPECT_THROW(y.ReadBool(), QX::IOException);
  auto r = QX::MakeRef<QX::PagedArray<bool,8>, QX::Counter>(); r->Append(true); EXPECT_EQ(r->GetSize(),1u);
  Varnhold::Commons::DataBuffer<unsigned char> b; b.SetSize(3); EXPECT_EQ(b.GetSize(),3u);
  EXPECT_EQ(QX::UniString::Printf("%T+%s=%u", QX::UniString("a"), "b", 3u), "a+b=3");
}
