/*
 * Keeps the list of printers, the index of the current one and a QPrinter bound to it. The names
 * come from Qt with the file printer appended, and its last position alone marks it as such.
 * Choosing another index builds a new device, while a state query takes an index and leaves the
 * device alone. CUPS is asked directly only for the job count and whether a server answers; the
 * status text is built from the queried record.
 */
#include "dialogs/printing/printers.h"

#include "foundation/codepage.h"
#include "foundation/translate.h"

#include <QCoreApplication>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <algorithm>
#include <stdexcept>

namespace {

// How long the print server may take to accept the connection.
constexpr int PrintServerWaitMs = 3000;

}  // namespace

int QueuedPrintJobs(const std::string &queue, bool &serverAnswers)
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, PrintServerWaitMs,
                                nullptr);
    serverAnswers = http != nullptr;
    if (!http)
        return -1;
    int count = -1;
    // An empty queue name skips the count, so -1 is returned and only serverAnswers carries news.
    // "Office/draft" is counted as "Office".
    if (!queue.empty()) {
        // A destination "queue/instance" prints on the queue.
        const std::string name = queue.substr(0, queue.find('/'));
        cups_job_t *jobs = nullptr;
        count = cupsGetJobs2(http, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        if (count > 0)
            cupsFreeJobs(count, jobs);
    }
    httpClose(http);
    return std::max(count, -1);
}

TPlatformPrinter::TPlatformPrinter()
{
    Refresh();
    const QString preferred = QPrinterInfo::defaultPrinterName();
    // The loop stops short of the file printer, so only a system queue can match the default.
    // Without a match the index stays 0, which is the file printer when there are no queues.
    for (int i = 0; i < Count() - 1; ++i)
        if (ToQString(names_[size_t(i)]) == preferred)
            index_ = i;
    BindDevice();
}

TPlatformPrinter::~TPlatformPrinter() = default;

void TPlatformPrinter::Refresh()
{
    // The name is copied before the list is cleared, because the same index may mean another
    // printer afterwards. If the name is gone, index 0 is taken; it exists because the file
    // printer is added each time.
    const std::string current = index_ >= 0 && index_ < Count() ? names_[size_t(index_)] : std::string();
    names_.clear();
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        names_.push_back(FromQString(name));
    names_.push_back(TranslateE(12967));
    index_ = 0;
    for (int i = 0; i < Count(); ++i)
        if (names_[size_t(i)] == current)
            index_ = i;
}

void TPlatformPrinter::SetIndex(int index)
{
    // Choosing the current printer again also ends here, so its device settings are kept.
    if (index < 0 || index >= Count() || index == index_)
        return;
    index_ = index;
    BindDevice();
}

void TPlatformPrinter::BindDevice()
{
    // A new QPrinter drops the duplex mode and paper set on the former one.
    device_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device_->setDocName(QStringLiteral("Sonavia 7"));
    if (IsFilePrinter(index_)) {
        device_->setOutputFormat(QPrinter::PdfFormat);
        device_->setResolution(600);
    } else {
        device_->setPrinterName(ToQString(names_[size_t(index_)]));
    }
}

QPrinter &TPlatformPrinter::Device()
{
    if (!device_)
        BindDevice();
    // The path is set on each call because SetFileOutput may have changed it since the device was
    // bound.
    if (IsFilePrinter(index_))
        device_->setOutputFileName(ToQString(fileOutput_));
    return *device_;
}

TPrinterStatus TPlatformPrinter::Query(int index) const
{
    TPrinterStatus status;
    // The message counts from 1: index 4 in a list of four gives "no printer 5".
    if (index < 0 || index >= Count())
        throw std::runtime_error("no printer " + std::to_string(index + 1));
    status.Name = names_[size_t(index)];
    if (IsFilePrinter(index)) {
        status.Driver = "PDF";
        status.Port = fileOutput_;
        status.Jobs = 0;
        // Said beside it, so that a list without the system's printers explains itself.
        QueuedPrintJobs(std::string(), status.ServerAnswers);
        return status;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(status.Name));
    if (info.isNull())
        throw std::runtime_error(status.Name);
    status.Driver = FromQString(info.makeAndModel());
    status.Port = FromQString(info.location());
    switch (info.state()) {
    case QPrinter::Idle:
    case QPrinter::Active: status.Status = 0; break;
    case QPrinter::Error: status.Status = 128; break;
    default: status.Status = 1; break;
    }
    status.Jobs = QueuedPrintJobs(status.Name, status.ServerAnswers);
    return status;
}

void TPlatformPrinter::SyncDevMode()
{
    if (IsFilePrinter(index_))
        return;
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(names_[size_t(index_)]));
    if (info.isNull())
        return;
    QPrinter &device = Device();
    if (device.duplex() != info.defaultDuplexMode())
        device.setDuplex(info.defaultDuplexMode());
    if (info.defaultPageSize().isValid() && !device.pageLayout().pageSize().isEquivalentTo(info.defaultPageSize()))
        device.setPageSize(info.defaultPageSize());
}

TPlatformPrinter &PlatformPrinter()
{
    // Freed with the application, before the printing system is.
    static std::unique_ptr<TPlatformPrinter> printer;
    if (!printer) {
        printer = std::make_unique<TPlatformPrinter>();
        // Qt runs this while the application object is destroyed, so the returned reference must
        // not be used after that.
        qAddPostRoutine([] { printer.reset(); });
    }
    return *printer;
}

std::string PrinterStatusText(const TPrinterStatus &status)
{
    if (status.Status != 0 && status.Status != 128)
        return Translate(14162, "No status");
    std::string text = status.Status == 0 ? Translate(14160, "Ready") : Translate(14161, "Offline");
    if (!status.ServerAnswers) {
        text += " / " + Translate(15600, "no print server answers");
    } else if (status.Jobs >= 0) {
        // With status 0 and three jobs the English text is "Ready / 3 jobs in queue"; a count of
        // -1 adds nothing.
        std::string jobs = status.Jobs == 1 ? Translate(18301, "1 job in queue") : Translate(14163, "%1 jobs in queue");
        const size_t at = jobs.find("%1");
        if (at != std::string::npos)
            jobs.replace(at, 2, std::to_string(status.Jobs));
        text += " / " + jobs;
    }
    return text;
}
