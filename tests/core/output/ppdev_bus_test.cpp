/*
 * Runs the bus made by MakePpdevBus against a simulated set of kernel parports and checks which
 * device calls it makes, in what order, and what it reports when they fail. A test fills a
 * FakeMachine, passes it to BusOn and drives the bus through its port methods; the fake system
 * turns the resulting calls into log entries and register changes in that same machine. The
 * machine is shared by reference, so a test can inject an error or clear the log between two
 * accesses. It must be declared before the bus, whose destructor still releases and closes ports.
 * The last test checks how SimPortBus reports failed accesses.
 */
#include "output/ppdev_system.h"
#include "sim_port_bus.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <vector>

namespace {

// A machine with parports as the kernel shows them: base-addr files, device nodes and the registers
// behind them. Calls are logged by port index ("PPCLAIM 0"), so expectations do not depend on fds.
struct FakeMachine {
    // The member order matters: tests fill this as {data, status, control}.
    struct Registers {
        uint8_t data = 0;
        uint8_t status = 0;
        uint8_t control = 0;
    };

    // A port the kernel lists at index, with the given base-addr text.
    void AddPort(int index, const std::string& baseText)
    {
        baseFiles[index] = baseText;
        devices.insert(index);
    }

    std::map<int, std::string> baseFiles; // no entry: the file is missing or cannot be read
    std::set<int> devices;
    std::map<int, int> openErrors;            // index -> errno of a refused open
    std::map<unsigned long, int> ioctlErrors; // request -> errno, for every such ioctl from now on
    int closeError = 0;
    std::map<int, Registers> registers; // by index
    std::map<int, int> openFds;         // fd -> index
    std::vector<std::string> calls;
    // Counts base-addr lookups apart from calls, so a test can show that a port already claimed is
    // found without going through the kernel's list again.
    int baseReads = 0;
    // Numbers are handed out once and never reused, so a descriptor kept after its close is not
    // found in openFds and shows up in the log.
    int nextFd = 3;
};

// A request outside the table is logged by its number, so an unexpected ioctl fails the comparison
// of call lists with something readable.
std::string RequestName(unsigned long request)
{
    static const std::map<unsigned long, std::string> names = {
        {PPEXCL, "PPEXCL"},       {PPCLAIM, "PPCLAIM"},       {PPRELEASE, "PPRELEASE"}, {PPRDATA, "PPRDATA"},
        {PPRSTATUS, "PPRSTATUS"}, {PPRCONTROL, "PPRCONTROL"}, {PPWDATA, "PPWDATA"},     {PPWCONTROL, "PPWCONTROL"}};
    const auto it = names.find(request);
    return it == names.end() ? "ioctl " + std::to_string(request) : it->second;
}

class FakePpdevSystem final : public vellum::PpdevSystem {
public:
    explicit FakePpdevSystem(FakeMachine& machine) : m(machine) {}

    // Tells a missing file (nullopt) from one that is there but empty (""), since the bus has to
    // cope with both. The lookup is counted but not logged, so expected call lists hold device
    // calls only.
    std::optional<std::string> ReadBaseAddressFile(int index) override
    {
        ++m.baseReads;
        const auto it = m.baseFiles.find(index);
        if (it == m.baseFiles.end()) return std::nullopt;
        return it->second;
    }

    // Failure comes back as a negated errno, because positive results are descriptors; Ioctl and
    // Close return the errno itself, or 0. The call is logged before any check, so refused opens
    // appear in the log too.
    int Open(int index) override
    {
        m.calls.push_back("open " + std::to_string(index));
        if (m.openErrors.count(index)) return -m.openErrors[index];
        if (!m.devices.count(index)) return -ENOENT;
        const int fd = m.nextFd++;
        m.openFds[fd] = index;
        return fd;
    }

    int Ioctl(int fd, unsigned long request, uint8_t* arg) override
    {
        const auto open = m.openFds.find(fd);
        if (open == m.openFds.end()) {
            m.calls.push_back(RequestName(request) + " on a closed descriptor");
            return EBADF;
        }
        m.calls.push_back(RequestName(request) + " " + std::to_string(open->second));
        // An injected error returns before the registers are touched: a failed read leaves *arg as
        // it was and a failed write changes nothing.
        if (m.ioctlErrors.count(request)) return m.ioctlErrors[request];
        FakeMachine::Registers& r = m.registers[open->second];
        // Only the five register requests look at arg. PPEXCL, PPCLAIM and PPRELEASE fall through
        // to success, so they need no argument.
        if (request == PPRDATA) *arg = r.data;
        if (request == PPRSTATUS) *arg = r.status;
        if (request == PPRCONTROL) *arg = r.control;
        if (request == PPWDATA) r.data = *arg;
        if (request == PPWCONTROL) r.control = *arg;
        return 0;
    }

    int Close(int fd) override
    {
        const auto open = m.openFds.find(fd);
        m.calls.push_back("close " + (open == m.openFds.end() ? "?" : std::to_string(open->second)));
        // The descriptor is gone even when closeError is set, as with close on Linux, so a failed
        // close leaves no open entry behind.
        if (open != m.openFds.end()) m.openFds.erase(open);
        return m.closeError;
    }

private:
    FakeMachine& m;
};

std::unique_ptr<vellum::PortBus> BusOn(FakeMachine& machine)
{
    return vellum::MakePpdevBus(std::make_unique<FakePpdevSystem>(machine));
}

using Calls = std::vector<std::string>;

} // namespace

TEST(PpdevBus, FindsEachPortByTheFirstNumberOfItsBaseAddressFile)
{
    FakeMachine m;
    m.AddPort(0, "888\t1912\n"); // 0x378, ECP at 0x778
    m.AddPort(1, "");            // a device whose base-addr file says nothing
    m.devices.insert(2);         // a device without a base-addr file
    m.AddPort(3, "632\t1656\n"); // 0x278
    m.AddPort(7, "956\n");       // 0x3BC
    // The three values differ, so a read shows not just that some port answered but which one.
    m.registers[0].status = 0x10;
    m.registers[3].status = 0x13;
    m.registers[7].status = 0x17;
    auto bus = BusOn(m);

    // The status register lies one above the base: 632 is 0x278, so 0x279 must read 0x13 from port
    // 3. In the same way 1912 is 0x778, and 0x779 would answer only if the second number were
    // taken for a base.
    const struct {
        uint16_t port;
        uint8_t expected;
    } cases[] = {
        {0x379, 0x10},
        {0x279, 0x13},
        {0x3BD, 0x17},
        // The second numbers are no ports, and a file that says nothing is no port at 0.
        {0x779, 0xFF},
        {0x679, 0xFF},
        {0x0001, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(bus->Read(c.port), c.expected);
    }
    for (const std::string& call : m.calls) {
        EXPECT_NE(call, "open 1");
        EXPECT_NE(call, "open 2");
    }
}

TEST(PpdevBus, RegistersMapToTheirIoctlsAndStatusIsReadOnly)
{
    FakeMachine m;
    m.AddPort(0, "888\t1912\n");
    m.registers[0] = {0x11, 0x22, 0x33};
    auto bus = BusOn(m);
    // Reservations count from 1 and device indexes from 0, so Reserve(1) holds index 0. Reserving
    // up front keeps the open and the claim out of the logs compared below.
    ASSERT_TRUE(bus->Reserve(1));

    const struct {
        uint16_t port;
        uint8_t expected;
        const char* call;
    } reads[] = {{0x378, 0x11, "PPRDATA 0"}, {0x379, 0x22, "PPRSTATUS 0"}, {0x37A, 0x33, "PPRCONTROL 0"}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.call);
        m.calls.clear();
        EXPECT_EQ(bus->Read(r.port), r.expected);
        EXPECT_EQ(m.calls, Calls{r.call});
    }

    m.calls.clear();
    bus->Write(0x378, 0x5A);
    bus->Write(0x37A, 0xA5);
    // The write to the status register must vanish without an ioctl, which is why three writes
    // leave two calls.
    bus->Write(0x379, 0x77);
    EXPECT_EQ(m.calls, (Calls{"PPWDATA 0", "PPWCONTROL 0"}));
    EXPECT_EQ(m.registers[0].data, 0x5A);
    EXPECT_EQ(m.registers[0].control, 0xA5);
    EXPECT_EQ(m.registers[0].status, 0x22);
}

TEST(PpdevBus, RegistersNoPortServesFloatAndTouchNoDevice)
{
    FakeMachine m;
    m.AddPort(0, "888\t1912\n");
    auto bus = BusOn(m);
    // Past the control register (EPP address, ECP extended control), or at no port at all, with
    // port 0 claimed or not.
    for (bool claimed : {false, true}) {
        if (claimed) {
            ASSERT_TRUE(bus->Reserve(1));
        }
        // With the base at 0x378, 0x37B is the first address past the control register and 0x377
        // the last one before the port; 0x77A belongs to the ECP range at 0x778, and 0x3BC to no
        // listed port.
        for (const uint16_t port : std::vector<uint16_t>{0x37B, 0x77A, 0x377, 0x3BC}) {
            SCOPED_TRACE(port);
            m.calls.clear();
            EXPECT_EQ(bus->Read(port), 0xFF);
            bus->Write(port, 0x55);
            EXPECT_EQ(m.calls, Calls{});
        }
    }
    EXPECT_EQ(bus->AccessError(), 0);
}

TEST(PpdevBus, FirstUseClaimsExclusivelyAndLaterAccessesSkipTheKernelList)
{
    FakeMachine m;
    m.AddPort(0, "888\t1912\n");
    m.AddPort(1, "632\t1656\n");
    auto bus = BusOn(m);

    // The fake's registers start at zero, so 0x00 rather than the floating 0xFF proves that the
    // read reached the device.
    EXPECT_EQ(bus->Read(0x279), 0x00);
    // PPEXCL has to come before PPCLAIM: ppdev applies exclusive access when the port is claimed.
    EXPECT_EQ(m.calls, (Calls{"open 1", "PPEXCL 1", "PPCLAIM 1", "PPRSTATUS 1"}));

    m.calls.clear();
    m.baseReads = 0;
    EXPECT_TRUE(bus->Reserve(2)); // already held: no second open
    bus->Write(0x278, 1);
    bus->Read(0x279);
    EXPECT_EQ(m.calls, (Calls{"PPWDATA 1", "PPRSTATUS 1"}));
    EXPECT_EQ(m.baseReads, 0);
}

TEST(PpdevBus, HasDeviceOpensWithoutClaiming)
{
    FakeMachine m;
    m.AddPort(0, "888\n");
    auto bus = BusOn(m);
    EXPECT_TRUE(bus->HasDevice(1));
    EXPECT_FALSE(bus->HasDevice(2));
    // The probe of index 0 is closed at once and never claimed. The open of index 1 fails, so
    // there is no descriptor to close.
    EXPECT_EQ(m.calls, (Calls{"open 0", "close 0", "open 1"}));
    EXPECT_TRUE(m.openFds.empty());
}

TEST(PpdevBus, RefusedClaimReportsItsErrnoAndClosesTheDevice)
{
    const struct {
        const char* name;
        // A 0 here or in failingRequest means that this step is not made to fail.
        int openError;
        unsigned long failingRequest;
        int error;
        Calls calls;
    } cases[] = {
        {"open refused", EACCES, 0, EACCES, {"open 0"}},
        {"port shared", 0, PPEXCL, EBUSY, {"open 0", "PPEXCL 0", "close 0"}},
        {"port busy", 0, PPCLAIM, EAGAIN, {"open 0", "PPEXCL 0", "PPCLAIM 0", "close 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine m;
        m.AddPort(0, "888\t1912\n");
        if (c.openError) m.openErrors[0] = c.openError;
        if (c.failingRequest) m.ioctlErrors[c.failingRequest] = c.error;
        auto bus = BusOn(m);

        EXPECT_FALSE(bus->Reserve(1));
        EXPECT_EQ(bus->LastError(), c.error);
        // A claim that failed was never held, so the device is closed without a PPRELEASE before
        // it.
        EXPECT_EQ(m.calls, c.calls);
        EXPECT_TRUE(m.openFds.empty());

        // A register of the port that cannot be claimed floats; that is no failed access.
        EXPECT_EQ(bus->Read(0x379), 0xFF);
        EXPECT_EQ(bus->AccessError(), 0);
    }
}

TEST(PpdevBus, ReleaseGivesThePortBackAndClosesIt)
{
    FakeMachine m;
    m.AddPort(0, "888\t1912\n");
    m.AddPort(1, "632\t1656\n");
    auto bus = BusOn(m);

    ASSERT_TRUE(bus->Reserve(1));
    m.calls.clear();
    EXPECT_TRUE(bus->Release(1));
    EXPECT_EQ(m.calls, (Calls{"PPRELEASE 0", "close 0"}));
    EXPECT_TRUE(m.openFds.empty());

    // A port that is not held cannot be released; the second call reports EINVAL instead of
    // passing silently.
    EXPECT_FALSE(bus->Release(1));
    EXPECT_EQ(bus->LastError(), EINVAL);

    // The next access claims the port afresh.
    m.calls.clear();
    bus->Read(0x378);
    EXPECT_EQ(m.calls, (Calls{"open 0", "PPEXCL 0", "PPCLAIM 0", "PPRDATA 0"}));

    // Only the close is made to fail here, and its errno must still reach the caller through
    // Release and LastError.
    m.closeError = EIO;
    EXPECT_FALSE(bus->Release(1));
    EXPECT_EQ(bus->LastError(), EIO);
    m.closeError = 0;

    // Whatever is still held when the bus goes is given back.
    ASSERT_TRUE(bus->Reserve(1));
    ASSERT_TRUE(bus->Reserve(2));
    m.calls.clear();
    // Destroying the bus by hand lets the test read what the destructor logged while the machine
    // still exists.
    bus.reset();
    EXPECT_EQ(m.calls, (Calls{"PPRELEASE 0", "close 0", "PPRELEASE 1", "close 1"}));
    EXPECT_TRUE(m.openFds.empty());
}

TEST(PpdevBus, FailedRegisterAccessIsReportedUntilTheNextReservation)
{
    const struct {
        uint16_t port;
        bool write;
        unsigned long request;
        int error;
    } cases[] = {
        {0x378, false, PPRDATA, ENODEV}, {0x379, false, PPRSTATUS, EIO}, {0x37A, false, PPRCONTROL, ENXIO},
        {0x378, true, PPWDATA, ENODEV},  {0x37A, true, PPWCONTROL, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(RequestName(c.request));
        FakeMachine m;
        m.AddPort(0, "888\t1912\n");
        // Registers at zero make sure that the 0xFF expected from a failed read cannot be a
        // register's own value.
        m.registers[0] = {0x00, 0x00, 0x00};
        auto bus = BusOn(m);
        ASSERT_TRUE(bus->Reserve(1));
        bus->Write(0x378, 0);
        bus->Read(0x379);
        EXPECT_EQ(bus->AccessError(), 0);

        // The error is set only after the reservation and two working accesses, so nothing but the
        // register access below can have caused it.
        m.ioctlErrors[c.request] = c.error;
        if (c.write) {
            bus->Write(c.port, 0x42);
        } else {
            EXPECT_EQ(bus->Read(c.port), 0xFF);
        }
        EXPECT_EQ(bus->AccessError(), c.error);
        EXPECT_EQ(bus->LastError(), 0); // reservation errors are a separate matter

        // Working accesses after the failure do not hide it; a new reservation starts clean.
        m.ioctlErrors.clear();
        bus->Read(0x378);
        EXPECT_EQ(bus->AccessError(), c.error);
        // Reserving a port that is still held opens nothing, so the port is released first to make
        // the next Reserve a real new reservation.
        ASSERT_TRUE(bus->Release(1));
        ASSERT_TRUE(bus->Reserve(1));
        EXPECT_EQ(bus->AccessError(), 0);
    }
}

TEST(SimPortBus, FailedAccessesFloatReachNothingAndAreReported)
{
    using vellum::SimPortBus;
    SimPortBus bus;
    bus.AddPort(0x378, SimPortBus::kSpp);
    bus.AttachReceiver(0x378);
    ASSERT_TRUE(bus.Reserve(1));
    // These two writes give the registers known values, 0x21 and 0x04, to be found unchanged after
    // the failure.
    bus.Write(0x378, 0x21);
    bus.Write(0x37A, 0x04);
    const uint8_t status = bus.Read(0x379);
    // Were the normal status 0xFF, the failed read further down could not be told from a working
    // one.
    EXPECT_NE(status, 0xFF);
    EXPECT_EQ(bus.AccessError(), 0);

    bus.FailAccess(EIO);
    bus.ClearLog();
    EXPECT_EQ(bus.Read(0x378), 0xFF);
    EXPECT_EQ(bus.Read(0x379), 0xFF);
    bus.Write(0x378, 0x29); // a strobed half, which would raise the receiver's acknowledge line
    bus.Write(0x37A, 0x0E);
    EXPECT_EQ(bus.AccessError(), EIO);
    // Failed accesses are logged all the same: reads with the floating value they returned, writes
    // with the value that did not arrive.
    EXPECT_EQ(bus.Log(), (std::vector<SimPortBus::Access>{
                             {false, 0x378, 0xFF}, {false, 0x379, 0xFF}, {true, 0x378, 0x29}, {true, 0x37A, 0x0E}}));

    // Mended: the registers and the receiver are as they were before the failure.
    bus.FailAccess(0);
    EXPECT_EQ(bus.Read(0x378), 0x21);
    EXPECT_EQ(bus.Read(0x37A), 0x04);
    EXPECT_EQ(bus.Read(0x379), status);
    // Mending the bus does not clear the error; like the ppdev bus, it keeps it until the port is
    // reserved again.
    EXPECT_EQ(bus.AccessError(), EIO);
    ASSERT_TRUE(bus.Release(1));
    ASSERT_TRUE(bus.Reserve(1));
    EXPECT_EQ(bus.AccessError(), 0);
}
