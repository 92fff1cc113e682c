/*
 * Checks the round trip of a station record between a wxWidgets config store and memory. Each test
 * fills a fresh in-memory store, loads a record from it and compares the fields; the tests that
 * save then read the store back or load a second record. Plotter settings are compared as their
 * formatted text, so one comparison covers the whole list of values.
 */
#include "station/station_record.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <memory>

using vellum::BufferHandshake;
using vellum::LoadStationRecord;
using vellum::OutputEncoding;
using vellum::Reading;
using vellum::SaveStationRecord;
using vellum::StationRecord;
using vellum::TravelOrder;

namespace {

class StationRecordTest : public ::testing::Test {
protected:
    // An empty store of the test's own, in memory.
    static std::unique_ptr<wxFileConfig> Store()
    {
        // The config parses the stream in its constructor, so the stream may end with this
        // function. Built from a stream, it has no file behind it and leaves the user's own
        // settings untouched.
        wxStringInputStream nothing(wxString{});
        return std::make_unique<wxFileConfig>(nothing);
    }
};

} // namespace

TEST_F(StationRecordTest, AnEmptyStoreGivesTheDefaultsAndEachPortItsOwnDevice)
{
    const StationRecord record = LoadStationRecord(*Store());
    EXPECT_EQ(vellum::FormatSettings(record.settings), vellum::FormatSettings(PlotterSettings{}));
    EXPECT_EQ(record.encoding.encoding, OutputEncoding::kClassic);
    EXPECT_EQ(record.encoding.peBase, 64);
    EXPECT_EQ(record.order, TravelOrder::kAsDrawn);
    EXPECT_EQ(record.handshake, BufferHandshake::kNone);
    EXPECT_EQ(record.reading, Reading::Classic);
    EXPECT_TRUE(record.serialDestinations.empty());
    // Ports count from 1 but the default devices from 0, so port 1 is ttyS0 and port 3 is ttyS2.
    EXPECT_EQ(record.SerialDevice(1), "/dev/ttyS0");
    EXPECT_EQ(record.SerialDevice(3), "/dev/ttyS2");
}

// Every key the store keeps for plotting is read, and what was read is what a save writes back.
TEST_F(StationRecordTest, EveryStoredPartIsReadAndSavedBackAsItWas)
{
    auto store = Store();
    store->Write("/Plotter", "0\n3\n2\n0.998\n1.002\n1.6\n19200\n7\n0\n2\n5\n1016\n0.5\n0\n");
    store->Write("/Encoding", "pe");
    store->Write("/PeBase", 32L);
    store->Write("/Order", "short");
    store->Write("/Handshake", "enq-ack");
    store->Write("/Reading", "extended");
    store->Write("/SerialPorts/2", "192.168.1.40:9100");
    store->Write("/SerialPorts/4", "/dev/ttyUSB0");
    store->Write("/SerialPorts/5", "");               // the port's own device
    store->Write("/SerialPorts/any", "/dev/ttyUSB9"); // no port number: not a port
    vellum::SettingsTextReport report;
    const StationRecord record = LoadStationRecord(*store, &report);
    EXPECT_TRUE(report.Empty());
    // The values are unchanged but the text is normalised to six decimals: 0.998 comes back as
    // 0.998000.
    EXPECT_EQ(vellum::FormatSettings(record.settings),
              "0\n3\n2\n0.998000\n1.002000\n1.600000\n19200\n7\n0\n2\n5\n1016\n0.500000\n0\n");
    EXPECT_EQ(record.encoding.encoding, OutputEncoding::kPolylineEncoded);
    EXPECT_EQ(record.encoding.peBase, 32);
    EXPECT_EQ(record.order, TravelOrder::kShortest);
    EXPECT_EQ(record.handshake, BufferHandshake::kEnqAck);
    EXPECT_EQ(record.reading, Reading::Extended);
    // Entry 5 is empty and "any" is no number, so neither reaches the map.
    const std::map<int, std::string> ports{{2, "192.168.1.40:9100"}, {4, "/dev/ttyUSB0"}};
    EXPECT_EQ(record.serialDestinations, ports);
    EXPECT_EQ(record.SerialDevice(5), "/dev/ttyS4");

    // Saving into a fresh store means that whatever is loaded again can only have come from the
    // save, not from the entries written above.
    auto copy = Store();
    SaveStationRecord(*copy, record);
    const StationRecord again = LoadStationRecord(*copy);
    EXPECT_EQ(vellum::FormatSettings(again.settings), vellum::FormatSettings(record.settings));
    EXPECT_EQ(again.encoding.encoding, record.encoding.encoding);
    EXPECT_EQ(again.encoding.peBase, record.encoding.peBase);
    EXPECT_EQ(again.order, record.order);
    EXPECT_EQ(again.handshake, record.handshake);
    EXPECT_EQ(again.reading, record.reading);
    EXPECT_EQ(again.serialDestinations, ports);
}

// A save rewrites a port's entry only when the record sends the port elsewhere than the store
// does; a port mapped back to its own device is written as that device.
TEST_F(StationRecordTest, SaveWritesOnlyTheDestinationsThatChanged)
{
    auto store = Store();
    store->Write("/SerialPorts/1", "");
    store->Write("/SerialPorts/2", "/dev/ttyUSB0");
    store->Write("/SerialPorts/3", "/dev/ttyUSB1");
    StationRecord record = LoadStationRecord(*store);
    record.serialDestinations[2] = "plotter.local";
    // An empty destination stands for the port's own device, so the save must replace the stored
    // ttyUSB1 with /dev/ttyS2.
    record.serialDestinations[3] = "";
    SaveStationRecord(*store, record);
    // The fallback text tells an entry that holds empty text from one that is absent.
    EXPECT_EQ(store->Read("/SerialPorts/1", "missing"), "");
    EXPECT_EQ(store->Read("/SerialPorts/2", "missing"), "plotter.local");
    EXPECT_EQ(store->Read("/SerialPorts/3", "missing"), "/dev/ttyS2");
    EXPECT_FALSE(store->HasEntry("/SerialPorts/4"));
}
