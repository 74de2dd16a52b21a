// Every named operation (FetchTcpTable, FetchIpStatistics, ..., RefreshTable,
// RefreshStatistics) shares one sized fetch (the two-call protocol), one
// record fetch and one refresh step, driven by two tables of steps: a new
// table or record is a row, not a copy of a fetch. The sinks each deliverable
// links (ShowTcpTable, ShowUdpTable, ShowIcmpStatistics, ShowUdpStatistics)
// are lent the block for the length of the call; the IP and TCP statistics are
// printed here.
#include "netquery.h"

#include <cstdio>
#include <cstdlib>

// A name matches a keyword by the keyword's length only, in any case.
static BOOL NameIs(LPCWSTR name, LPCWSTR keyword)
{
    // The keyword's length bounds the comparison, so TCPv6 matches tcp, while tc does not because
    // its terminator differs from p. No keyword is a prefix of another in the same list, so list
    // order cannot change which step a name finds.
    return _wcsnicmp(name, keyword, wcslen(keyword)) == 0;
}

// The two-call size protocol of the IP Helper tables: ask with no room,
// then with a block of the size the first answer gave.
typedef DWORD (*SizedQuery)(void* table, DWORD* size, BOOL order);

// A block allocated here replaces whatever *slot held, without freeing it. The caller owns the new
// block even when the second query fails.
static DWORD FetchSized(void** slot, SizedQuery query, BOOL order)
{
    DWORD size = 0;
    DWORD status = query(*slot, &size, order);
    // Success with no room offered means nothing was written, so *slot stays as it came. For
    // RunStep that is NULL, which the table sinks must accept.
    if (status == NO_ERROR) {
        printf("No error\n");
        return NO_ERROR;
    }
    if (status != ERROR_INSUFFICIENT_BUFFER)
        return status;
    *slot = malloc(size);
    if (*slot == NULL)
        return ERROR_NOT_ENOUGH_MEMORY;
    return query(*slot, &size, order);
}

// A statistics record is one fixed-size block filled by one call.
typedef DWORD (*RecordQuery)(void* record);

static DWORD FetchRecord(void** slot, size_t size, RecordQuery query)
{
    *slot = malloc(size);
    // The query runs only on an allocated block, so NO_ERROR from here implies that *slot is not
    // NULL.
    if (*slot == NULL)
        return ERROR_NOT_ENOUGH_MEMORY;
    return query(*slot);
}

// Adapters like this one give each typed API call the signature the step lists need; calling the
// API through a mismatched function pointer type would be undefined behaviour.
static DWORD QueryTcpTable(void* table, DWORD* size, BOOL order)
{
    return GetTcpTable((PMIB_TCPTABLE)table, size, order);
}

static DWORD QueryUdpTable(void* table, DWORD* size, BOOL order)
{
    return GetUdpTable((PMIB_UDPTABLE)table, size, order);
}

static DWORD QueryIpStatistics(void* record)
{
    return GetIpStatistics((PMIB_IPSTATS)record);
}

static DWORD QueryIcmpStatistics(void* record)
{
    return GetIcmpStatistics((PMIB_ICMP)record);
}

static DWORD QueryTcpStatistics(void* record)
{
    return GetTcpStatistics((PMIB_TCPSTATS)record);
}

static DWORD QueryUdpStatistics(void* record)
{
    return GetUdpStatistics((PMIB_UDPSTATS)record);
}

// FetchSized takes a void**, so a local pointer stands between it and the typed slot. It is copied
// back whatever the status, so that a block left by a failed second query still reaches the
// caller.
DWORD FetchTcpTable(PMIB_TCPTABLE* slot, BOOL order)
{
    void* table = *slot;
    DWORD status = FetchSized(&table, QueryTcpTable, order);
    *slot = (PMIB_TCPTABLE)table;
    return status;
}

DWORD FetchUdpTable(PMIB_UDPTABLE* slot, BOOL order)
{
    void* table = *slot;
    DWORD status = FetchSized(&table, QueryUdpTable, order);
    *slot = (PMIB_UDPTABLE)table;
    return status;
}

DWORD FetchIpStatistics(PMIB_IPSTATS* slot)
{
    void* record = NULL;
    DWORD status = FetchRecord(&record, sizeof(MIB_IPSTATS), QueryIpStatistics);
    *slot = (PMIB_IPSTATS)record;
    return status;
}

DWORD FetchIcmpStatistics(PMIB_ICMP* slot)
{
    void* record = NULL;
    DWORD status = FetchRecord(&record, sizeof(MIB_ICMP), QueryIcmpStatistics);
    *slot = (PMIB_ICMP)record;
    return status;
}

DWORD FetchTcpStatistics(PMIB_TCPSTATS* slot)
{
    void* record = NULL;
    DWORD status = FetchRecord(&record, sizeof(MIB_TCPSTATS), QueryTcpStatistics);
    *slot = (PMIB_TCPSTATS)record;
    return status;
}

DWORD FetchUdpStatistics(PMIB_UDPSTATS* slot)
{
    void* record = NULL;
    DWORD status = FetchRecord(&record, sizeof(MIB_UDPSTATS), QueryUdpStatistics);
    *slot = (PMIB_UDPSTATS)record;
    return status;
}

// One refresh: fetch a table or a record into a block, lend it to the sink,
// free it. The block is freed whether or not the fetch succeeded.
typedef struct tagRefreshStep {
    LPCWSTR keyword;
    SizedQuery table;   // for a table, else NULL
    RecordQuery record; // for a statistics record, else NULL
    // Bytes that FetchRecord allocates, which must be the size of the structure the record query
    // fills. Tables put 0 here because their size comes from the query itself.
    size_t recordSize;
    void (*show)(const void* block);
    const char* failure;
} RefreshStep;

static void ShowTcpBlock(const void* block)
{
    ShowTcpTable((const MIB_TCPTABLE*)block);
}

static void ShowUdpBlock(const void* block)
{
    ShowUdpTable((const MIB_UDPTABLE*)block);
}

static void ShowIpBlock(const void* block)
{
    PrintIpStatistics((const MIB_IPSTATS*)block);
}

// The address of stats is taken without a null check, which relies on a record step reaching its
// sink only with an allocated block.
static void ShowIcmpBlock(const void* block)
{
    ShowIcmpStatistics(&((const MIB_ICMP*)block)->stats);
}

static void ShowTcpStatisticsBlock(const void* block)
{
    PrintTcpStatistics((const MIB_TCPSTATS*)block);
}

static void ShowUdpStatisticsBlock(const void* block)
{
    ShowUdpStatistics((const MIB_UDPSTATS*)block);
}

// Tables come sorted, as the lists show them.
static const RefreshStep tableSteps[] = {
    {TEXT("tcp"), QueryTcpTable, NULL, 0, ShowTcpBlock, "Ipstat: Couldn't get tcp connection table.\n"},
    {TEXT("udp"), QueryUdpTable, NULL, 0, ShowUdpBlock, "Ipstat: Couldn't get udp table.\n"},
};

// In the order in which a refresh of all statistics reports them.
static const RefreshStep statisticsSteps[] = {
    {TEXT("ip"), NULL, QueryIpStatistics, sizeof(MIB_IPSTATS), ShowIpBlock,
     "IpStat: error in getting ip statistics.\n"},
    {TEXT("icmp"), NULL, QueryIcmpStatistics, sizeof(MIB_ICMP), ShowIcmpBlock,
     "IpStat: error in getting icmp statistics.\n"},
    {TEXT("tcp"), NULL, QueryTcpStatistics, sizeof(MIB_TCPSTATS), ShowTcpStatisticsBlock,
     "IpStat: error in getting tcp statistics.\n"},
    {TEXT("udp"), NULL, QueryUdpStatistics, sizeof(MIB_UDPSTATS), ShowUdpStatisticsBlock,
     "IpStat: error in getting udp statistics.\n"},
};

#define STEP_COUNT(steps) (sizeof(steps) / sizeof((steps)[0]))

static void RunStep(const RefreshStep* step)
{
    void* block = NULL;
    // A non-null table query selects the two-call path, with TRUE asking for sorted rows.
    // Otherwise the step must carry a record query and its size.
    DWORD status = step->table != NULL ? FetchSized(&block, step->table, TRUE)
                                       : FetchRecord(&block, step->recordSize, step->record);
    if (status == NO_ERROR)
        step->show(block);
    else
        printf("%s", step->failure);
    free(block);
}

// The first step whose keyword the name matches, or NULL.
static const RefreshStep* FindStep(const RefreshStep* steps, size_t count, LPCWSTR protocol)
{
    size_t index;

    for (index = 0; index < count; index++)
        if (NameIs(protocol, steps[index].keyword))
            return &steps[index];
    return NULL;
}

// NULL or an unknown name does nothing here, whereas RefreshStatistics takes NULL to mean all its
// records and reports an unknown name.
void RefreshTable(LPCWSTR protocol)
{
    const RefreshStep* step;

    if (protocol == NULL)
        return;
    step = FindStep(tableSteps, STEP_COUNT(tableSteps), protocol);
    if (step != NULL)
        RunStep(step);
}

static void ReportUnknownStatistics(LPCWSTR protocol)
{
    int size = WideCharToMultiByte(CP_ACP, 0, protocol, -1, NULL, 0, NULL, NULL);
    char* text = size > 0 ? (char*)malloc(size) : NULL;
    // Length -1 makes both calls count the terminator, so a three-letter ASCII name needs size 4
    // and the text comes back terminated. If the allocation or conversion fails, text ends up NULL
    // and the message is printed without a name.
    if (text == NULL || WideCharToMultiByte(CP_ACP, 0, protocol, -1, text, size, NULL, NULL) == 0) {
        free(text);
        text = NULL;
    }
    printf("IpStat: no available statistics for %s.\n", text != NULL ? text : "");
    free(text);
}

void RefreshStatistics(LPCWSTR protocol)
{
    const RefreshStep* step;
    size_t index;

    if (protocol == NULL) {
        // A failed step prints its own message and does not stop the ones after it.
        for (index = 0; index < STEP_COUNT(statisticsSteps); index++)
            RunStep(&statisticsSteps[index]);
        return;
    }
    step = FindStep(statisticsSteps, STEP_COUNT(statisticsSteps), protocol);
    if (step != NULL)
        RunStep(step);
    else
        ReportUnknownStatistics(protocol);
}

void PrintStatisticsLine(const char* fieldName, DWORD value)
{
    // Names are padded to 19 columns so that the equals signs line up: dwForwarding has 12 letters
    // and gets 7 spaces.
    printf("  %-19s= %lu\n", fieldName, (unsigned long)value);
}

// The preprocessor turns the member's name into its label, so the report shows the structure's own
// spelling.
#define REPORT(record, field) PrintStatisticsLine(#field, (record)->field)

void PrintIpStatistics(const MIB_IPSTATS* stats)
{
    if (stats == NULL)
        return;
    printf("\nIP Statistics:\n");
    REPORT(stats, dwForwarding);
    REPORT(stats, dwDefaultTTL);
    REPORT(stats, dwInReceives);
    REPORT(stats, dwInHdrErrors);
    REPORT(stats, dwInAddrErrors);
    REPORT(stats, dwForwDatagrams);
    REPORT(stats, dwInUnknownProtos);
    REPORT(stats, dwInDiscards);
    REPORT(stats, dwInDelivers);
    REPORT(stats, dwOutRequests);
    REPORT(stats, dwRoutingDiscards);
    REPORT(stats, dwOutDiscards);
    REPORT(stats, dwOutNoRoutes);
    REPORT(stats, dwReasmTimeout);
    REPORT(stats, dwReasmReqds);
    REPORT(stats, dwReasmOks);
    REPORT(stats, dwReasmFails);
    REPORT(stats, dwFragOks);
    REPORT(stats, dwFragFails);
    REPORT(stats, dwFragCreates);
    REPORT(stats, dwNumIf);
    REPORT(stats, dwNumAddr);
    REPORT(stats, dwNumRoutes);
}

void PrintTcpStatistics(const MIB_TCPSTATS* stats)
{
    if (stats == NULL)
        return;
    printf("\nTCP Statistics\n");
    REPORT(stats, dwRtoAlgorithm);
    REPORT(stats, dwRtoMin);
    REPORT(stats, dwRtoMax);
    REPORT(stats, dwMaxConn);
    REPORT(stats, dwActiveOpens);
    REPORT(stats, dwPassiveOpens);
    REPORT(stats, dwAttemptFails);
    REPORT(stats, dwEstabResets);
    REPORT(stats, dwCurrEstab);
    REPORT(stats, dwInSegs);
    REPORT(stats, dwOutSegs);
    REPORT(stats, dwRetransSegs);
    REPORT(stats, dwInErrs);
    REPORT(stats, dwOutRsts);
    REPORT(stats, dwNumConns);
}
