-- Quorvale database: every table and index of main.sqlite.
-- Dates are TEXT 'yyyy-mm-dd' (text order = date order); booleans are BOOLEAN holding 0/1,
-- so the data layer can tell them from plain integers by the declared type.
-- Column order of fmain and fdata is fixed: the parameter graph reads columns by position,
-- fmain p1_..p10_ at 24..33 (so the four long texts follow them) and fdata dateinvest at 2
-- and p1..p10 at 6..15.

-- Patients.
CREATE TABLE fmain (
  number      INTEGER PRIMARY KEY,
  fam         TEXT,
  name1       TEXT,
  name2       TEXT,
  ptnmb       INTEGER,
  sex         TEXT,
  age         INTEGER,
  birthday    TEXT,
  data_input  TEXT DEFAULT (date('now', 'localtime')),
  data_last   TEXT DEFAULT (date('now', 'localtime')),
  phone       TEXT,
  adress      TEXT,
  city        TEXT,
  send        TEXT,
  policlinic  TEXT,
  money       TEXT DEFAULT 'платно',
  work        TEXT,
  mark        INTEGER DEFAULT 10,
  height      REAL,
  weight      REAL,
  bmi         REAL,
  ds_main     TEXT,
  icd10       TEXT,
  icd10s      TEXT,
  p1_         TEXT DEFAULT 'АДс',
  p2_         TEXT DEFAULT 'АДд',
  p3_         TEXT DEFAULT 'ЧСС',
  p4_         TEXT DEFAULT 'ЛП',
  p5_         TEXT DEFAULT 'КДР',
  p6_         TEXT DEFAULT 'ФВЛЖ',
  p7_         TEXT DEFAULT 'QTc',
  p8_         TEXT DEFAULT 'GAD7',
  p9_         TEXT DEFAULT 'PHQ9',
  p10_        TEXT DEFAULT 'PSS',
  cure        TEXT,
  ar_hyst     TEXT,
  morbi_hyst  TEXT,
  conclusion  TEXT
);
CREATE INDEX fmain_data_last ON fmain (data_last);
CREATE INDEX fmain_data_input ON fmain (data_input);
CREATE INDEX fmain_fam ON fmain (fam);

-- Diary: dated records of one patient.
CREATE TABLE fdata (
  number      INTEGER,
  number1     INTEGER PRIMARY KEY,
  dateinvest  TEXT DEFAULT (date('now', 'localtime')),
  type1       TEXT DEFAULT 'advice',
  test        TEXT,
  value       REAL,
  p1          REAL,
  p2          REAL,
  p3          REAL,
  p4          REAL,
  p5          REAL,
  p6          REAL,
  p7          REAL,
  p8          REAL,
  p9          REAL,
  p10         REAL,
  text1       TEXT,
  file_pic    TEXT
);
-- One patient's diary by number, already in date order.
CREATE INDEX fdata_number ON fdata (number, dateinvest);
CREATE INDEX fdata_dateinvest ON fdata (dateinvest);
CREATE INDEX fdata_type1 ON fdata (type1, dateinvest);

-- Transfer buffer: copies of diary records, keeps the source's number and number1.
CREATE TABLE fbuffer (
  number      INTEGER,
  number1     INTEGER,
  dateinvest  TEXT,
  type1       TEXT,
  test        TEXT,
  value       REAL,
  p1          REAL,
  p2          REAL,
  p3          REAL,
  p4          REAL,
  p5          REAL,
  p6          REAL,
  p7          REAL,
  p8          REAL,
  p9          REAL,
  p10         REAL,
  text1       TEXT,
  file_pic    TEXT
);

-- Drug base for prescriptions.
CREATE TABLE recept (
  number      INTEGER PRIMARY KEY,
  "check"     BOOLEAN DEFAULT 0,
  drug        TEXT,
  generic     TEXT,
  doses       TEXT,
  nmb         TEXT
);
CREATE INDEX recept_drug ON recept (drug, generic);

-- Medical centres.
CREATE TABLE fcenter (
  hospital    TEXT,
  flag        INTEGER,
  phone       TEXT,
  fax         TEXT,
  email       TEXT,
  adress      TEXT,
  www         TEXT,
  INDICATION  TEXT,
  text        TEXT,
  doctor      TEXT,
  consult     TEXT
);
CREATE INDEX fcenter_flag ON fcenter (flag);

-- Internet addresses.
CREATE TABLE links (
  full_name_  TEXT,
  adress      TEXT
);
CREATE INDEX links_full_name ON links (full_name_);

-- Disease dictionary for comorbidity and automatic ICD-10 coding.
CREATE TABLE icd (
  id          INTEGER PRIMARY KEY,
  dstext      TEXT,
  icdcode     TEXT,
  select1     BOOLEAN DEFAULT 0
);
CREATE INDEX icd_dstext ON icd (dstext);
CREATE INDEX icd_icdcode ON icd (icdcode);

-- Treatment recommendations.
CREATE TABLE fcure (
  txtname     TEXT,
  txt         TEXT
);
CREATE INDEX fcure_txtname ON fcure (txtname);

-- Pharmacological handbook: groups and their drugs.
CREATE TABLE fpharm1 (
  number      INTEGER PRIMARY KEY,
  sbgr_name   TEXT DEFAULT '_Группа'
);
CREATE INDEX fpharm1_sbgr_name ON fpharm1 (sbgr_name);

CREATE TABLE fpharm2 (
  number      INTEGER,
  drug_name   TEXT DEFAULT '_Препарат',
  DOSE        TEXT,
  INDICATION  TEXT,
  CONTRAIND   TEXT,
  BAD_EFFECT  TEXT,
  INTERACT    TEXT
);
CREATE INDEX fpharm2_number ON fpharm2 (number, drug_name);

-- ICD-10: chapters, blocks, codes.
CREATE TABLE cl1 (
  nmb1        INTEGER NOT NULL UNIQUE,
  a1          TEXT,
  a2          TEXT,
  a3          TEXT
);

CREATE TABLE cl2 (
  nmb1        INTEGER,
  nmb2        INTEGER NOT NULL UNIQUE,
  b1          TEXT,
  b2          TEXT
);
CREATE INDEX cl2_nmb1 ON cl2 (nmb1, b1);

CREATE TABLE cl3 (
  id          INTEGER PRIMARY KEY,
  nmb2        INTEGER,
  c1          TEXT,
  c2          TEXT,
  comment     TEXT
);
CREATE INDEX cl3_nmb2 ON cl3 (nmb2, c1);
CREATE INDEX cl3_c1 ON cl3 (c1);

-- ICD-11: chapters, blocks, entries of a block, all entries.
CREATE TABLE icd110 (
  chapterno   TEXT NOT NULL UNIQUE,
  title       TEXT
);

CREATE TABLE icd111 (
  chapterno   TEXT,
  blockid     TEXT NOT NULL UNIQUE,
  title       TEXT
);
CREATE INDEX icd111_chapterno ON icd111 (chapterno);

CREATE TABLE icd112 (
  grouping1   TEXT,
  code        TEXT,
  title       TEXT
);
CREATE INDEX icd112_grouping1 ON icd112 (grouping1);

CREATE TABLE icd113 (
  code        TEXT,
  title       TEXT
);
CREATE INDEX icd113_code ON icd113 (code);

-- Words the physician added to the spelling dictionary.
CREATE TABLE spellword (
  word        TEXT NOT NULL UNIQUE
);
