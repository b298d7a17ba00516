// Counts heap allocations made through operator new (and whatever else reports here).
#pragma once

long heapAllocationCount();
void countHeapAllocation();
