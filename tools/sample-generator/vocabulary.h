/*
 * Constant word lists and catalogues that sample vehicle, maintenance, part and picture records
 * are built from: car models, colours, tires, oils, people, towns, dealers, lenders, shops,
 * services with their parts, vendors, notes and captions. Everything is an inline constexpr table
 * of string_view literals and plain numbers, so every file that includes this header shares one
 * definition with static storage and nothing here owns or frees memory. Array sizes come from
 * their initializers, so adding or removing an entry changes std::size of that table with no other
 * edit in this header. The only links between tables are that kServices embeds Part values,
 * including kOilFilter, and that kMotorcycleTires and kDieselOil stand beside kTires and kOils.
 */
#pragma once

#include <string_view>

// Words the sample records are made of. Texts are in Windows-1252, as the old program stored
// them; the accented ones are written as byte escapes for that reason. Every text fits the
// old field it is written to, so nothing is cut.

namespace wl::sample::words {

// One model as its owners would describe it, with the facts the vehicle record keeps about it.
struct Model {
  std::string_view make;
  std::string_view model;
  std::string_view trim;
  std::string_view body;
  // Zero for the Harley-Davidson entry and 3 for the extended-cab Silverado, so this is not always
  // 2 or 4.
  int doors;
  std::string_view engineCode;
  // Kept as text beside the integer cylinder count, so a value such as "4.9" stays exactly as
  // written, with no rounding.
  std::string_view liters;
  // The motorcycle entry has 2; the cars have 4, 6 or 8.
  int cylinders;
  std::string_view drive;
  std::string_view fuel;
  std::string_view tireSize;
  // Values in the tables run from 26 to 50, so a small int holds them.
  int tirePressure;
  // Text, like liters, so "11.0" for the Ram 2500 keeps its trailing zero.
  std::string_view oilCapacity;  // quarts
  // Several makes share one value; Dodge and Jeep both give Chrysler Corporation, so this does not
  // identify a make.
  std::string_view maker;        // who gives the factory warranty
  // Every entry has firstYear no later than lastYear; the 4Runner's span is 1996 to 1998, three
  // model years.
  int firstYear;
  int lastYear;
  // Whole dollars; the largest in these tables is 42000, far within int range.
  int priceNew;  // dollars, in the first year
};

// Twenty-five entries, the Harley-Davidson being the only one with body "Motorcycle", doors 0 and
// drive "Belt"; the Ram 2500 is the only diesel here.
inline constexpr Model kModels[] = {
    {"Ford", "F-150", "XL", "Pickup regular cab", 2, "4.9L I6 300", "4.9", 6, "Rear-wheel",
     "Unleaded 87", "235R15", 35, "6.0", "Ford Motor Company", 1987, 1996, 13500},
    {"Ford", "Taurus", "GL", "Sedan", 4, "3.0L V6 Vulcan", "3.0", 6, "Front-wheel", "Unleaded 87",
     "205R15", 30, "4.5", "Ford Motor Company", 1986, 1998, 12800},
    {"Ford", "Ranger", "XLT", "Pickup regular cab", 2, "2.3L I4 Lima", "2.3", 4, "Rear-wheel",
     "Unleaded 87", "215R14", 35, "5.0", "Ford Motor Company", 1986, 1998, 9800},
    {"Ford", "Explorer", "Eddie Bauer", "Sport utility", 4, "4.0L V6 Cologne", "4.0", 6,
     "4WD part-time", "Unleaded 87", "235R15", 30, "5.0", "Ford Motor Company", 1991, 1998, 24500},
    {"Chevrolet", "Silverado 1500", "Z71", "Pickup extended cab", 3, "5.7L V8 L31 Vortec", "5.7", 8,
     "4WD part-time", "Unleaded 87", "LT245R16", 40, "5.0", "General Motors", 1988, 1998, 17900},
    {"Chevrolet", "Cavalier", "RS", "Coupe", 2, "2.2L I4 LN2", "2.2", 4, "Front-wheel",
     "Unleaded 87", "195R14", 30, "4.0", "General Motors", 1984, 1998, 8500},
    {"Chevrolet", "Blazer", "LT", "Sport utility", 4, "4.3L V6 L35 Vortec", "4.3", 6,
     "4WD part-time", "Unleaded 87", "235R15", 30, "4.5", "General Motors", 1995, 1998, 24900},
    {"Dodge", "Ram 2500", "Laramie SLT", "Pickup regular cab", 2, "5.9L I6 Cummins 12V", "5.9", 6,
     "Rear-wheel", "Diesel #2", "LT245R16", 50, "11.0", "Chrysler Corporation", 1989, 1998, 19800},
    {"Dodge", "Caravan", "SE", "Minivan", 4, "3.3L V6 EGA", "3.3", 6, "Front-wheel", "Unleaded 87",
     "205R15", 35, "4.5", "Chrysler Corporation", 1984, 1998, 11900},
    {"Toyota", "Camry", "LE", "Sedan", 4, "2.2L I4 5S-FE", "2.2", 4, "Front-wheel", "Unleaded 87",
     "195R14", 30, "4.1", "Toyota Motor Sales USA", 1984, 1998, 14500},
    {"Toyota", "Corolla", "DX", "Sedan", 4, "1.8L I4 7A-FE", "1.8", 4, "Front-wheel", "Unleaded 87",
     "185R14", 30, "3.7", "Toyota Motor Sales USA", 1984, 1998, 10200},
    {"Toyota", "4Runner", "SR5", "Sport utility", 4, "3.4L V6 5VZ-FE", "3.4", 6, "4WD part-time",
     "Unleaded 87", "265R16", 29, "5.5", "Toyota Motor Sales USA", 1996, 1998, 26800},
    {"Honda", "Accord", "EX", "Sedan", 4, "2.2L I4 F22B1", "2.2", 4, "Front-wheel", "Unleaded 87",
     "195R14", 32, "4.0", "American Honda Motor Co.", 1984, 1997, 15300},
    {"Honda", "Civic", "LX", "Sedan", 4, "1.6L I4 D16Y7", "1.6", 4, "Front-wheel", "Unleaded 87",
     "185R14", 32, "3.5", "American Honda Motor Co.", 1984, 1998, 10900},
    {"Nissan", "Altima", "GXE", "Sedan", 4, "2.4L I4 KA24DE", "2.4", 4, "Front-wheel",
     "Unleaded 87", "205R15", 33, "3.6", "Nissan Motor Corp. USA", 1993, 1998, 14900},
    {"Jeep", "Cherokee", "Sport", "Sport utility", 4, "4.0L I6 242", "4.0", 6, "4WD part-time",
     "Unleaded 87", "225R15", 33, "6.0", "Chrysler Corporation", 1987, 1998, 15600},
    {"Jeep", "Wrangler", "Sahara", "Convertible", 2, "4.0L I6 242", "4.0", 6, "4WD part-time",
     "Unleaded 87", "225R15", 30, "6.0", "Chrysler Corporation", 1991, 1998, 16200},
    {"GMC", "Sierra 1500", "SLE", "Pickup regular cab", 2, "5.7L V8 L05", "5.7", 8, "Rear-wheel",
     "Unleaded 87", "235R15", 35, "5.0", "General Motors", 1988, 1998, 16900},
    {"Buick", "LeSabre", "Custom", "Sedan", 4, "3.8L V6 3800 L36", "3.8", 6, "Front-wheel",
     "Unleaded 87", "205R15", 30, "4.5", "General Motors", 1986, 1998, 16600},
    {"Oldsmobile", "Cutlass Ciera", "SL", "Sedan", 4, "3.1L V6 LH0", "3.1", 6, "Front-wheel",
     "Unleaded 87", "185R14", 35, "4.5", "General Motors", 1984, 1996, 11800},
    {"Subaru", "Legacy", "Outback", "Station wagon", 4, "2.5L H4 EJ25", "2.5", 4, "All-wheel",
     "Unleaded 87", "205R15", 29, "4.2", "Subaru of America", 1996, 1998, 22500},
    {"Volvo", "940", "Turbo", "Station wagon", 4, "2.3L I4 B230FT", "2.3", 4, "Rear-wheel",
     "Premium 92", "185R15", 33, "4.0", "Volvo Cars of North America", 1991, 1995, 23500},
    {"Mazda", "Miata", "MX-5", "Convertible", 2, "1.8L I4 BP", "1.8", 4, "Rear-wheel",
     "Unleaded 89", "185R14", 26, "4.0", "Mazda Motor of America", 1994, 1997, 16500},
    {"Volkswagen", "Jetta", "GL", "Sedan", 4, "2.0L I4 ABA", "2.0", 4, "Front-wheel", "Unleaded 87",
     "195R14", 29, "4.5", "Volkswagen of America", 1993, 1998, 13900},
    {"Harley-Davidson", "FLHT Electra Glide", "Standard", "Motorcycle", 0, "1340cc Evolution",
     "1.3", 2, "Belt", "Premium 92", "MT90-16", 36, "4.0", "Harley-Davidson Motor Co.", 1985, 1998,
     10900},
};

// Models with letters outside ASCII, for --edge-cases.
inline constexpr Model kAccentedModels[] = {
    {"Citro\xEBn", "XM", "Break", "Station wagon", 4, "2.0L I4 XU10", "2.0", 4, "Front-wheel",
     "Premium 92", "205R15", 32, "5.0", "Citro\xEBn", 1990, 1998, 24000},  // Citroën
    {"\x8Akoda", "Felicia", "Combi LX", "Station wagon", 4, "1.3L I4 136", "1.3", 4, "Front-wheel",
     "Unleaded 87", "165R13", 30, "3.5", "\x8Akoda Auto", 1995, 1998, 9000},  // Škoda
    {"Renault", "M\xE9gane", "Coup\xE9 RT", "Coupe", 2, "1.6L I4 K7M", "1.6", 4, "Front-wheel",
     "Unleaded 87", "175R14", 30, "4.5", "Renault", 1996, 1998, 14000},  // Mégane Coupé
    {"Peugeot", "405",
     "S\xE9rie Sp\xE9"
     "ciale",
     "Sedan", 4, "1.9L I4 XU9", "1.9", 4, "Front-wheel", "Unleaded 87", "185R14", 30, "4.5",
     "Peugeot Motors of America", 1988, 1995, 15000},
    {"Mercedes-Benz", "E 300 Diesel \x96 W124", "Elegance", "Sedan", 4, "3.0L I6 OM606", "3.0", 6,
     "Rear-wheel", "Diesel #2", "195R15", 32, "7.0", "Mercedes-Benz of N.A.", 1994, 1995,
     42000},  // en dash
};

// Colour names with the first letters of their factory paint codes.
struct Colour {
  // Written as a full name, with "Metallic" kept in the name where the paint has it.
  std::string_view name;
  // Two capital letters in every entry.
  std::string_view codePrefix;
};

// Twelve colours, each with a distinct code prefix.
inline constexpr Colour kColours[] = {
    {"White", "WA"},           {"Black", "BK"},
    {"Silver Metallic", "SM"}, {"Dark Green Metallic", "GM"},
    {"Bright Red", "RD"},      {"Navy Blue", "NB"},
    {"Medium Blue", "MB"},     {"Tan", "TN"},
    {"Burgundy", "BG"},        {"Teal", "TL"},
    {"Champagne", "CH"},       {"Charcoal Gray", "CG"},
};

// Four entries; two are automatic and two manual.
inline constexpr std::string_view kTransmissions[] = {"4-spd automatic", "3-spd automatic",
                                                      "5-spd manual", "4-spd manual"};

struct Tire {
  std::string_view brand;
  std::string_view model;
};

// Six car tire lines, one per brand.
inline constexpr Tire kTires[] = {
    {"Goodyear", "Wrangler RT/S"}, {"Michelin", "XW4"},        {"BFGoodrich", "Radial T/A"},
    {"Firestone", "Firehawk"},     {"Bridgestone", "Potenza"}, {"Cooper", "Trendsetter SE"},
};

// A separate list from kTires; the only motorcycle among the models is the Harley-Davidson entry.
inline constexpr Tire kMotorcycleTires[] = {{"Dunlop", "D402"}, {"Metzeler", "ME880"}};

// Four grades for petrol engines; the diesel grade is kept apart in kDieselOil.
inline constexpr std::string_view kOils[] = {"5W-30", "10W-30", "10W-40", "5W-20"};
// The models with fuel "Diesel #2" are the Ram 2500 here and the Mercedes-Benz entry in
// kAccentedModels.
inline constexpr std::string_view kDieselOil = "15W-40";

// Seven insurers.
inline constexpr std::string_view kInsurers[] = {
    "State Farm", "Allstate", "GEICO", "Farmers Insurance", "Nationwide", "Progressive", "USAA"};

// Sixteen first names; with the sixteen last names below they give 256 distinct full names.
inline constexpr std::string_view kFirstNames[] = {
    "James",   "Mary",  "Robert", "Linda", "Michael", "Barbara", "David",  "Susan",
    "Richard", "Karen", "Thomas", "Nancy", "Charles", "Betty",   "Daniel", "Sandra",
};

// Sixteen last names; "Thomas" also appears among the first names, so "Thomas Thomas" is a
// possible pairing.
inline constexpr std::string_view kLastNames[] = {
    "Johnson", "Williams", "Brown",  "Miller",   "Davis",  "Anderson", "Taylor", "Thomas",
    "Moore",   "Jackson",  "Martin", "Thompson", "Garcia", "Clark",    "Lewis",  "Walker",
};

// Ten streets, mixing numbered routes with named ones.
inline constexpr std::string_view kStreets[] = {
    "Main Street",     "Oak Avenue",    "Maple Drive",   "Route 9",    "Elm Street",
    "Industrial Pkwy", "Commerce Blvd", "Lakeview Road", "Highway 61", "Center Street",
};

// A town with the state its plates come from and its telephone area code.
struct Town {
  // City, two-letter postal abbreviation and ZIP in one text, e.g. "Tulsa, OK 74103".
  std::string_view cityLine;
  // The state spelled out in full, unlike the abbreviation inside cityLine.
  std::string_view state;
  // Three digits in every entry.
  int areaCode;
};

// Ten towns, two of them in Ohio, so the state alone does not pick a town.
inline constexpr Town kTowns[] = {
    {"Springfield, IL 62704", "Illinois", 217}, {"Columbus, OH 43215", "Ohio", 614},
    {"Madison, WI 53703", "Wisconsin", 608},    {"Boise, ID 83702", "Idaho", 208},
    {"Albany, NY 12207", "New York", 518},      {"Dayton, OH 45402", "Ohio", 937},
    {"Tulsa, OK 74103", "Oklahoma", 918},       {"Fresno, CA 93721", "California", 559},
    {"Spokane, WA 99201", "Washington", 509},   {"Lansing, MI 48933", "Michigan", 517},
};

// The first word of a new-car dealer's name; the make follows it.
inline constexpr std::string_view kDealerPrefixes[] = {"Hometown", "Valley", "Lakeside",
                                                       "Capitol",  "Sunset", "Midway"};

// Four names, each complete on its own, unlike kDealerPrefixes, which need a make after them.
inline constexpr std::string_view kUsedCarDealers[] = {"Ridge Motors", "Northgate Auto Sales",
                                                       "Main Street Motors", "Budget Auto Mart"};

// Six lenders, banks and credit unions alike.
inline constexpr std::string_view kLenders[] = {
    "First National Bank", "Community Credit Union", "Fifth Third Bank",
    "Farm Bureau Bank",    "Citizens Savings",       "Household Finance",
};

// Ten shops; "Self" stands for work done by the owner rather than a business, and "Pep Boys" also
// appears among the vendors.
inline constexpr std::string_view kShops[] = {
    "Quick Lube", "Dealer service dept.", "Midas Muffler",      "Jiffy Lube", "Sears Auto Center",
    "Pep Boys",   "Joe's Garage",         "Firestone Complete", "Self",       "NAPA AutoCare",
};

// Accented shop and town names for --edge-cases.
inline constexpr std::string_view kAccentedShops[] = {
    "Garage M\xFCller & S\xF6hne",  // Müller & Söhne
    "Atelier Fran\xE7ois",          // François
    "Taller Pe\xF1"
    "a",                      // Peña
    "Autoservice Z\xFCrich",  // Zürich
    "\x8Akoda Servis Brno",   // Škoda
};

// How many of a part one job takes.
enum class Quantity { kOne, kPair, kFour, kPerCylinder, kOilCapacity };

// A part as a parts counter sells it: its catalogue number is the brand's line code followed by
// a number that depends on the vehicle model, so one model gets the same part number every time.
struct Part {
  // Identical descriptions can recur in different services, e.g. "Antifreeze 1 gal" in both
  // Coolant flush and Replace water pump with the same brand, line code and prices.
  std::string_view description;
  std::string_view brand;
  // Line codes are not unique across brands: "SP" is used by both DORM and NGK, "AF" by WIX and
  // PRST, "BT" by INTS and DAYC, so a line code alone does not name one part.
  std::string_view lineCode;
  // Price range in cents; every entry keeps minCents below maxCents, e.g. 299 to 699 is $2.99 to
  // $6.99.
  int minCents;
  int maxCents;
  // Chooses among one, two, four, one per cylinder, or one per quart of oil capacity, as the enum
  // names give them.
  Quantity quantity;
};

// Defined on its own so that it can be named; the shown tables use it only as the first part of
// the oil change.
inline constexpr Part kOilFilter = {"Oil filter", "FRAM", "PH", 299, 699, Quantity::kOne};

// A kind of maintenance event with the parts it typically uses.
struct Service {
  std::string_view description;
  // Labor range; the unit is not stated here, and Replace wiper blades has a minimum of 0.
  int minLabor;
  int maxLabor;
  // At most four parts per service. Aggregate initialization value-initializes the slots a service
  // leaves out, giving an empty description and brand, zero cents and Quantity::kOne, the enum's
  // first value; only front brake pads and tune-up fill all four.
  Part parts[4];
};

// Sixteen services, each with one to four parts.
inline constexpr Service kServices[] = {
    {"Oil and filter change",
     10,
     20,
     {kOilFilter,
      {"Motor oil 1 qt", "PZL", "MO", 99, 249, Quantity::kOilCapacity},
      {"Drain plug gasket", "DORM", "DG", 49, 149, Quantity::kOne}}},
    {"Tire rotation and balance",
     15,
     40,
     {{"Wheel weight set", "PERF", "WW", 199, 499, Quantity::kOne},
      {"Valve stem", "DILL", "VS", 99, 299, Quantity::kFour}}},
    {"Replace front brake pads",
     45,
     110,
     {{"Brake pad set front", "RAYB", "BP", 1999, 5999, Quantity::kOne},
      {"Brake fluid DOT 3", "PRST", "BF", 299, 599, Quantity::kOne},
      {"Caliper slide pin kit", "DORM", "SP", 499, 1299, Quantity::kOne},
      {"Rotor front", "RAYB", "RF", 2499, 6999, Quantity::kPair}}},
    {"Replace rear brake shoes",
     50,
     100,
     {{"Brake shoe set rear", "RAYB", "BS", 1999, 4499, Quantity::kOne},
      {"Wheel cylinder", "WAGN", "WC", 999, 2499, Quantity::kPair},
      {"Brake spring kit", "DORM", "BK", 599, 1499, Quantity::kOne}}},
    {"Tune-up",
     60,
     140,
     {{"Spark plug", "NGK", "SP", 199, 499, Quantity::kPerCylinder},
      {"Distributor cap", "ACD", "DC", 999, 2499, Quantity::kOne},
      {"Distributor rotor", "ACD", "DR", 399, 999, Quantity::kOne},
      {"Plug wire set", "BELD", "PW", 2499, 5999, Quantity::kOne}}},
    {"Replace air filter", 5, 15, {{"Air filter", "WIX", "AF", 699, 1699, Quantity::kOne}}},
    {"Coolant flush",
     35,
     70,
     {{"Antifreeze 1 gal", "PRST", "AF", 699, 1199, Quantity::kPair},
      {"Thermostat", "STNT", "TH", 699, 1899, Quantity::kOne},
      {"Radiator cap", "STNT", "RC", 499, 999, Quantity::kOne}}},
    {"Replace battery",
     15,
     30,
     {{"Battery Group 24", "INTS", "BT", 4999, 8999, Quantity::kOne},
      {"Terminal protector", "BOSC", "TP", 199, 399, Quantity::kOne}}},
    {"Transmission service",
     45,
     90,
     {{"Transmission filter", "WIX", "TF", 999, 2499, Quantity::kOne},
      {"ATF 1 qt", "VALV", "AT", 199, 399, Quantity::kFour},
      {"Pan gasket", "FELP", "PG", 599, 1499, Quantity::kOne}}},
    {"Replace serpentine belt",
     30,
     70,
     {{"Serpentine belt", "GATE", "SB", 1999, 3999, Quantity::kOne},
      {"Belt tensioner", "DAYC", "BT", 2999, 6999, Quantity::kOne}}},
    {"Replace wiper blades",
     0,
     10,
     {{"Wiper blade 20 in", "TRCO", "W2", 499, 1299, Quantity::kOne},
      {"Wiper blade 18 in", "TRCO", "W8", 499, 1299, Quantity::kOne}}},
    {"State inspection",
     15,
     35,
     {{"Inspection sticker", "STATE", "IS", 500, 1500, Quantity::kOne}}},
    {"Replace muffler",
     40,
     100,
     {{"Muffler", "WALK", "MF", 3499, 8999, Quantity::kOne},
      {"Exhaust clamp", "WALK", "EC", 199, 599, Quantity::kPair},
      {"Exhaust hanger", "WALK", "EH", 299, 799, Quantity::kOne}}},
    {"Wheel alignment", 40, 70, {{"Alignment shim", "SPEC", "AS", 299, 999, Quantity::kPair}}},
    {"Replace headlamp", 5, 20, {{"Headlamp 9006", "SYLV", "HL", 799, 1999, Quantity::kOne}}},
    {"Replace water pump",
     120,
     260,
     {{"Water pump", "GMB", "WP", 3999, 11999, Quantity::kOne},
      {"Water pump gasket", "FELP", "WG", 299, 799, Quantity::kOne},
      {"Antifreeze 1 gal", "PRST", "AF", 699, 1199, Quantity::kPair}}},
};

// What a shop adds to a job beyond its parts, in this order.
inline constexpr Part kSupplies[] = {
    {"Shop supplies", "SHOP", "SS", 150, 500, Quantity::kOne},
    {"Hazardous waste fee", "SHOP", "HW", 100, 300, Quantity::kOne},
    {"Shop towels", "SHOP", "ST", 100, 200, Quantity::kOne},
    {"Parts cleaner", "CRC", "PC", 299, 599, Quantity::kOne},
    {"Assorted hardware", "DORM", "HD", 199, 799, Quantity::kOne},
    {"Thread locker", "LOCT", "TL", 399, 699, Quantity::kOne},
};

// Eight vendors; "Dealer parts counter" is generic rather than a named chain.
inline constexpr std::string_view kVendors[] = {
    "NAPA Auto Parts",     "AutoZone", "Advance Auto Parts", "Western Auto", "Dealer parts counter",
    "O'Reilly Auto Parts", "Pep Boys", "Carquest",
};

// Free-text notes for single events; the last entry is empty, so a note drawn from this list can
// be blank.
inline constexpr std::string_view kNotes[] = {
    "Customer reports noise at highway speed; checked OK.",
    "Used synthetic blend. Next due in 3,000 miles.",
    "Warranty work - no charge for labor.",
    "Found small oil leak at valve cover, monitor.",
    "Coupon applied.",
    "Left rear tire patched, nail in tread.",
    "Shop recommends replacing timing belt at 90k.",
    "Done at home in the driveway on a Saturday.",
    "Paid cash. Receipt in the glove box folder.",
    "",
};

// Notes about how a vehicle is looked after, ending, like kNotes, with an empty entry.
inline constexpr std::string_view kServiceNotes[] = {
    "Uses about a quart of oil between changes.",
    "Dealer does the warranty work; everything else at the corner garage.",
    "Timing belt due at 60,000 miles.",
    "Check tire pressure monthly, left front leaks slowly.",
    "Runs rough when cold until warmed up.",
    "",
};

// Notes about a vehicle's past, also ending with an empty entry.
inline constexpr std::string_view kHistoryNotes[] = {
    "One owner before me, all records in the folder.",
    "Rear bumper replaced after a parking lot scrape.",
    "Hood repainted in the original colour.",
    "Windshield replaced after a stone chip spread.",
    "Towed once for a dead alternator.",
    "",
};

// Eight picture captions; none is empty, unlike the note lists.
inline constexpr std::string_view kCaptions[] = {
    "Receipt",
    "Odometer reading",
    "Old part next to new part",
    "Damage before repair",
    "Work order",
    "Tire tread depth",
    "Under the hood",
    "Invoice page 1",
};

}  // namespace wl::sample::words
