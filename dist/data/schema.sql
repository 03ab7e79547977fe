-- The parameter database: the drive's parameters, their option lists, the
-- parameter groups and the custom group. velmora-makedb runs this file on an
-- empty database and then fills it from the .tsv files beside it.
--
-- Function and group codes compare without regard to case, as the program's
-- statements expect ('h00' finds H00). There are no keys or unique
-- constraints: the program checks duplicates itself before it edits a table,
-- and its edits must not fail on a rule it does not know about.

-- One drive parameter. The column order is the order of the program's
-- positional "insert into Parameter values(...)".
CREATE TABLE Parameter (
    NUM          TEXT COLLATE NOCASE,  -- function code Hggii: gg hexadecimal, ii decimal
    GroupNO      TEXT COLLATE NOCASE,  -- group code Hgg, the first three characters of NUM
    Name         TEXT,                 -- display name in the database's language
    Address      INTEGER,              -- register address gg * 256 + ii
    CurValue     INTEGER,              -- current value in raw register units
    DefaultValue INTEGER,              -- factory default in raw units
    Max          INTEGER,              -- upper limit in raw units
    Min          INTEGER,              -- lower limit in raw units
    Unit         TEXT,                 -- unit text, also carries the display scale
    Sign         INTEGER,              -- 1 = signed value, 0 = unsigned
    Width        INTEGER,              -- 16 = one register, 32 = two registers
    Input        INTEGER               -- 1 = chosen from the SELECTS options, 0 = typed
);
CREATE INDEX ParameterByAddress ON Parameter (Address);
CREATE INDEX ParameterByNum ON Parameter (NUM);

-- One enumerated choice of a parameter whose Input is 1.
CREATE TABLE SELECTS (
    NUM         TEXT COLLATE NOCASE,   -- function code of the parameter
    VALUE       INTEGER,               -- raw value, read as a 16-bit signed number
    DESCRIPTION TEXT                   -- the choice's text in the database's language
);
CREATE INDEX SelectsByNum ON SELECTS (NUM, VALUE);

-- One parameter group of the editor's tree.
CREATE TABLE GROUPS (
    GroupNO   TEXT COLLATE NOCASE,     -- group code Hgg
    GroupName TEXT                     -- the group's name in the database's language
);

-- The function codes of the custom group.
CREATE TABLE CUSTOMS (
    NUM TEXT COLLATE NOCASE            -- function code of a parameter
);
