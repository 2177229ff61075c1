// What the C++ benchmarks must not exceed, by program. The scripts state their own limits.

/** Processor time, in the unit that the benchmark reports. */
export const LIMITS = {
  prices: { 'snapshots_to_text/30000': 60 },
  strip: {
    'locked_step_with_new_bulk_frame<Sdr>': 25,
    'locked_step_with_new_bulk_frame<Hdr>': 25,
    'failed_search<Sdr>': 500,
    'failed_search<Hdr>': 500,
    'decode_book/sidecar/200000': 50,
    'decode_book/streamed/200000': 50,
    'decode_book/unordered/200000': 50,
  },
};

/** The benchmark, a counter that it reports, the counter's unit, the limit. */
export const COUNTERS = {
  // The allocator's own bytes and the lists' spare room come on top of the records.
  snapshot: [['peak_memory', 'of_body_and_records', 'x', 1.1]],
  strip: ['Sdr', 'Hdr'].map((format) => [
    `locked_step_with_new_bulk_frame<${format}>`, 'allocations', 'blocks', 1,
  ]),
};

/** What it shows, the benchmark whose time is divided, the one it is divided by, the limit. */
export const RATIOS = {
  // Refused before it is decoded, a crafted international label costs what a plain one does.
  host: [['a crafted xn-- label against a plain one', 'crafted_label', 'plain_label', 2]],
  prices: [
    // 120,000 keys take four times the instructions of 30,000, but their time is the memory's.
    ['the text of 4 times the keys', 'snapshots_to_text/30000', 'snapshots_to_text/7500', 5.5],
    ['a change in 100 times the keys', 'merge_a_change/300000', 'merge_a_change/3000', 5],
  ],
  snapshot: [
    ['against RapidJSON', 'read_snapshot/ours', 'read_snapshot/rapidjson', 1 / 1.5],
    ['against simdjson', 'read_snapshot/ours', 'read_snapshot/simdjson', 1],
  ],
  // Growing as n log n, 16 times the entries would take 20.7 times as long. The larger book also
  // outgrows the caches, which the limit allows for; a square law would give 256.
  strip: ['sidecar', 'streamed', 'unordered'].map((form) => [
    `16 times the entries, ${form}`, `decode_book/${form}/200000`, `decode_book/${form}/12500`, 26,
  ]),
  upload: [['against zlib alone', 'build_write_and_compress', 'zlib_alone', 1.5]],
};
