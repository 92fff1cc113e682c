#pragma once
// The virtual plotter's side of the conversation over the data line: device-control sequences
// and ENQ are taken out of what arrives and answered; everything else is plot data.
//
//   ESC.B                    free buffer bytes: "<n>\r"
//   ESC.H<b>;<enq>;<ack>...: ENQ/ACK: block size, ENQ character, ACK string (decimal codes)
//   ENQ (0x05 by default)    the ACK string once a block of <b> bytes fits
//   ESC.L                    the buffer size, once the buffer is empty
//   ESC.A                    "<model>,0\r"
//   ESC.O                    status: 8 while the buffer is empty
//   ESC.E                    the last I/O error: "0\r", or "6\r" after an overrun
//   ESC.K                    drops the buffer; ESC.R resets the handshake
//   OI; and OS;              the model and the status (24: initialised, ready), in the data
//
// For tests of a sender it can answer late, answer with noise, or not answer at all, and it can do
// without XON/XOFF, counting every plot byte that arrives into a full buffer as an overrun.
#include <deque>
#include <string>

class PlotterDialogue {
public:
    // Takes argv[i] (and its value) when it is one of the dialogue's options; false otherwise.
    bool TakeOption(int argc, char** argv, int& i);
    static const char* Usage();

    // Without XON/XOFF: the line is read at its rate whatever the buffer holds.
    bool NoXon() const { return noXon; }

    // Takes n bytes that arrived at now into a buffer of size bytes with freeBytes of room left;
    // appends the plot data that found room to data and takes it from freeBytes.
    void Arrive(const char* bytes, size_t n, double now, long& freeBytes, long size, std::string& data);
    // The answers due by now, for a plotter with free bytes of room of its buffer.
    std::string Due(double now, long free, long bufferSize);
    // Whether ESC.K asked for the buffer to be dropped since the last call.
    bool TakeDiscard();
    // " overrun=N asked=N" for the figures line.
    std::string Figures() const;

private:
    struct Pending {
        double due;
        std::string text; // empty: answered from the buffer state when due (kind)
        char kind;        // 'B' free room, 'L' size when empty, 'O' status, 'Q' ENQ, 0 fixed text
    };
    void Command(const std::string& sequence, double now);
    void Answer(char kind, std::string text, double now);
    void WatchData(char c, double now);

    bool noXon = false;
    double lateSeconds = 0;
    long lateLeft = -1; // answers still to come late; -1: all
    int garbleLeft = 0;
    bool never = false;
    std::string model = "7475A";

    std::string escape; // an ESC. sequence being read
    std::string recent; // the last plot bytes, to spot OI; and OS;
    char enq = 0x05;
    std::string ack = "\x06";
    long block = 80;
    bool discard = false;
    long freeNow = 0, bufferSize = 0; // while bytes arrive
    long overruns = 0;
    long asked = 0;
    std::deque<Pending> pending;
};
