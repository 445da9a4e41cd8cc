#pragma once
// The program's printer: the list of printers (the system's print queues in
// their order, then the file printer, which writes a PDF file), the current
// one, its state, driver and place, and the device settings the next print
// job takes. One object for the program, made at first use.
//
// The system's printers are reached by name only: nothing builds a command
// line from a printer's name or runs one.
#include <QPageLayout>
#include <QPrinter>

#include <memory>
#include <string>
#include <vector>

struct TPrinterStatus {
    std::string Name;     // the full name of the queue
    std::string Driver;   // make and model
    std::string Port;     // where the printer stands (its location, or the file printer's file)
    int Status = 0;       // 0 ready, 128 offline, any other value: no status
    int Jobs = -1;        // queued jobs; -1 when the system does not say
    bool ServerAnswers = true;   // false: no print server answered the question
};

// The jobs waiting or printing on the system's print queue of the name, as
// the print server (CUPS) counts them; -1 when it cannot tell. serverAnswers
// tells whether a print server answered at all; a server that does not
// answer within a few seconds counts as none. An empty name only asks
// whether a server answers.
int QueuedPrintJobs(const std::string &queue, bool &serverAnswers);

class TPlatformPrinter {
public:
    TPlatformPrinter();
    ~TPlatformPrinter();

    // The printers again from the system; the current one kept by name.
    void Refresh();
    int Count() const { return int(names_.size()); }
    const std::vector<std::string> &Names() const { return names_; }
    int Index() const { return index_; }
    // Makes the printer of the index the current one (outside the list: nothing).
    void SetIndex(int index);
    bool IsFilePrinter(int index) const { return index == Count() - 1; }

    // The printer's state now. Throws std::runtime_error naming the printer
    // when the system no longer knows it.
    TPrinterStatus Query(int index) const;

    // The file the file printer writes; empty: the print command asks.
    const std::string &FileOutput() const { return fileOutput_; }
    void SetFileOutput(const std::string &path) { fileOutput_ = path; }

    // The device settings of the current printer (properties change them).
    QPrinter &Device();
    // Takes the current printer's default duplex mode and paper into the device settings.
    void SyncDevMode();

private:
    void BindDevice();
    std::vector<std::string> names_;
    int index_ = 0;
    std::string fileOutput_;
    std::unique_ptr<QPrinter> device_;
};

TPlatformPrinter &PlatformPrinter();

// The status line beside the print dialog's "Status:" label: "Ready / n jobs
// in queue", "Offline / ...", or "No status"; where no print server answers,
// it says so in place of the count.
std::string PrinterStatusText(const TPrinterStatus &status);
