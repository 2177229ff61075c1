// What the C++ benchmarks must not exceed, by program. The scripts state their own limits.

/**
 * Processor time, in the unit that the benchmark reports. A machine's speed decides such a figure,
 * so a time is limited in RATIOS instead, against a reference measured in the same run.
 */
export const LIMITS = {};

/** The benchmark, a counter that it reports, the counter's unit, the limit. */
export const COUNTERS = {
  // The allocator's own bytes and the lists' spare room come on top of the records.
  snapshot: [['peak_memory', 'of_body_and_records', 'x', 1.1]],
  strip: ['Sdr', 'Hdr'].map((format) => [
    `locked_step_with_new_bulk_frame<${format}>`, 'allocations', 'blocks', 1,
  ]),
};

/**
 * What it shows, the benchmark whose time is divided, the one it is divided by, the limit. Either
 * of the two may be a pair of benchmarks, for the ratio of their times.
 *
 * Where a time has an aim, a reference measured in the same run stands for the machine: fixed work
 * of the same kind, by code that is not ours. The limit is set so that it catches, on any machine,
 * what the aim caught where it was set.
 */
export const RATIOS = {
  // Refused before it is decoded, a crafted international label costs what a plain one does.
  host: [
    ['a crafted xn-- label against a plain one', 'crafted_label', 'plain_label', 2],
    // Longer than DNS carries, it is refused before any of its labels is converted.
    ['a domain of valid xn-- labels against a plain one', 'international_labels', 'plain_label',
      2],
  ],
  prices: [
    // The aim is 60 ms, where writing the numbers took 13 to 15 ms.
    ['the text of 30,000 keys, against writing their numbers', 'snapshots_to_text/30000',
      'numbers_as_text/30000', 4],
    // 120,000 keys take four times the instructions of 30,000, but their time is the memory's.
    ['the text of 4 times the keys', 'snapshots_to_text/30000', 'snapshots_to_text/7500', 5.5],
    ['a change in 100 times the keys', 'merge_a_change/300000', 'merge_a_change/3000', 5],
  ],
  snapshot: [
    ['against RapidJSON', 'read_snapshot/ours', 'read_snapshot/rapidjson', 1 / 1.5],
    ['against simdjson', 'read_snapshot/ours', 'read_snapshot/simdjson', 1],
    // The names' map takes much of the time, for every reader alike; ours showed 0.9 to 0.95.
    ['names, against RapidJSON', 'read_items/ours', 'read_items/rapidjson', 1.15],
  ],
  strip: [
    // The aims are 25 µs for a step and 500 µs for a search, where a pass over the strip's image
    // took 16 to 17 µs and one over the search box 42 to 46 µs.
    ...['Sdr', 'Hdr'].flatMap((format) => [
      [`a locked step, ${format}, against a pass over its image`,
        `locked_step_with_new_bulk_frame<${format}>`, 'adler32_of_strip', 1.4],
      [`a failed search, ${format}, against a pass over the box`, `failed_search<${format}>`,
        'adler32_of_scenery', 10],
    ]),
    // The aim is 50 ms for each form, where they took 34 to 43 ms. A decoder that copied the book
    // once more would still meet it, so each limit lies between the ratio that the form shows, 1.6
    // to 1.7 for the sidecar, 1.7 to 1.9 streamed and 2.4 to 2.65 unordered, and the one that such
    // a copy gives, 2.0 to 2.2, 2.25 to 2.5 and 2.9 to 3.1.
    ...Object.entries({ sidecar: 1.85, streamed: 2.05, unordered: 2.75 }).flatMap(([form, most]) => {
      const decode = (entries) => `decode_book/${form}/${entries}`;
      const copy = (entries) => `read_and_copy_book/${form}/${entries}`;
      return [
        [`200,000 entries, ${form}, against reading and copying them`, decode(200000),
          copy(200000), most],
        // Growing as n log n where the copy grows as n, the decoder's growth would be 1.29 times
        // the copy's; a square law would give 16. It shows 0.8 to 1.3, since putting the bid rows
        // in key order grows a little faster than a copy (strip_bench.cpp says why), and since a
        // ratio of four times varies more than one of two.
        [`16 times the entries, ${form}, over the copy's growth`, [decode(200000), copy(200000)],
          [decode(12500), copy(12500)], 1.5],
      ];
    }),
  ],
  upload: [['against zlib alone', 'build_write_and_compress', 'zlib_alone', 1.5]],
};
