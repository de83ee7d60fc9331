-- The demo ERP database: the tables the module, the job library, the job server and the manager
-- touch. One database holds the system tables and the data of every company (the COMPANY column
-- of a row names its company). Written in the subset SQLite and SQL Server both read: text columns
-- NVARCHAR, numbers INT or NUMERIC, date texts "yyyymmdd", time stamps "yyyymmddhhnnsszzz".
--
-- Every ERP table carries the audit columns COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER,
-- MODI_DATE and FLAG (the number of changes).

-- ---------------------------------------------------------------------------------------------
-- System tables

-- Companies of the installation.
CREATE TABLE ADMMA (
  MA001 NVARCHAR(20) NOT NULL,          -- company code
  MA002 NVARCHAR(60) NOT NULL,          -- company name
  MA003 NVARCHAR(10) NOT NULL,          -- language of the company: CHS, CHT, ENG
  MA004 NVARCHAR(60) NOT NULL DEFAULT '',  -- database holding the company's data
  CONSTRAINT PK_ADMMA PRIMARY KEY (MA001)
);

-- Program master: one row per program of the ERP.
CREATE TABLE ADMMB (
  MB001 NVARCHAR(20) NOT NULL,          -- program code
  MB002 NVARCHAR(60) NOT NULL,          -- program name (Simplified Chinese)
  MB003 NVARCHAR(1) NOT NULL,           -- program type: B batch, R report, E entry
  MB004 NVARCHAR(10) NOT NULL,          -- system the program belongs to (PUR purchase, ...)
  MB005 NVARCHAR(1) NOT NULL DEFAULT 'N',  -- Y: direct processing is not offered
  MB006 NVARCHAR(1) NOT NULL DEFAULT 'N',  -- Y: the program writes a job log
  MB007 NVARCHAR(20) NOT NULL DEFAULT '',  -- version of the program
  MB008 NVARCHAR(60) NOT NULL DEFAULT '',  -- program name (Traditional Chinese)
  MB009 NVARCHAR(60) NOT NULL DEFAULT '',  -- program name (English)
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_ADMMB PRIMARY KEY (MB001)
);

-- System information per company, as the counter service's GetSysInfo answers it
-- ("Sys001" date format code 1..5, "Sys002" date separator, "QRN002" company title, ...).
CREATE TABLE ADMSI (
  SI001 NVARCHAR(20) NOT NULL,          -- company code
  SI002 NVARCHAR(20) NOT NULL,          -- name
  SI003 NVARCHAR(255) NOT NULL DEFAULT '',  -- value
  SI004 NVARCHAR(60) NOT NULL DEFAULT '',   -- what it is
  CONSTRAINT PK_ADMSI PRIMARY KEY (SI001, SI002)
);

-- Message catalogue: the text of a message (type letter + six-digit number) in each language.
-- Texts are format strings; every argument is written %s.
CREATE TABLE ADMMS (
  MS001 NVARCHAR(1) NOT NULL,           -- type letter: C D W E I Q R
  MS002 NVARCHAR(6) NOT NULL,           -- number, six digits
  MS003 NVARCHAR(3) NOT NULL,           -- language: CHS, CHT, ENG
  MS004 NVARCHAR(500) NOT NULL,         -- text
  CONSTRAINT PK_ADMMS PRIMARY KEY (MS001, MS002, MS003)
);

-- Query definitions the validator (CheckValue, QueryData) and the lookup service (F2GetData)
-- answer from: table + key -> a SELECT. Parameters are written :P1, :P2, ... and take the
-- elements 0, 1, ... of the caller's parameter array; they are always bound, never spliced in.
-- A check answers the first row (true when there is one); a lookup answers the rows.
CREATE TABLE ADMQD (
  QD001 NVARCHAR(20) NOT NULL,          -- table the caller names
  QD002 NVARCHAR(10) NOT NULL,          -- key the caller names
  QD003 NVARCHAR(2000) NOT NULL,        -- the SELECT
  QD004 NVARCHAR(500) NOT NULL DEFAULT '',  -- column captions of the lookup window, ";"-separated
  QD005 NVARCHAR(100) NOT NULL DEFAULT '',  -- what the definition answers
  CONSTRAINT PK_ADMQD PRIMARY KEY (QD001, QD002)
);

-- System users.
CREATE TABLE QRNMA (
  MA001 NVARCHAR(10) NOT NULL,          -- user code
  MA002 NVARCHAR(30) NOT NULL,          -- name
  MA003 NVARCHAR(30) NOT NULL DEFAULT '',  -- mobile number
  MA004 NVARCHAR(60) NOT NULL DEFAULT '',  -- e-mail address
  MA005 NVARCHAR(10) NOT NULL DEFAULT '',  -- user group
  MA006 NVARCHAR(20) NOT NULL DEFAULT '',  -- company the user signs on to by default
  MA007 NVARCHAR(1) NOT NULL DEFAULT 'N',  -- Y: system administrator
  CONSTRAINT PK_QRNMA PRIMARY KEY (MA001)
);

-- Integration settings ("StartupPortal" Y/N, "Portal WS" the portal web service's address).
CREATE TABLE QRNINTMA (
  MA001 NVARCHAR(30) NOT NULL,          -- setting
  MA002 NVARCHAR(60) NOT NULL DEFAULT '',  -- what it is
  MA003 NVARCHAR(255) NOT NULL DEFAULT '', -- value
  CONSTRAINT PK_QRNINTMA PRIMARY KEY (MA001)
);

-- Condition schemes: a user's saved option values for a program.
CREATE TABLE GENES (
  NCONDITION NVARCHAR(60) NOT NULL,     -- scheme name
  CREATOR NVARCHAR(10) NOT NULL,        -- user code
  PROGRAMME NVARCHAR(20) NOT NULL,      -- program code
  CREATE_DATE NVARCHAR(8) NOT NULL DEFAULT '',  -- yyyymmdd
  SCONDITION NVARCHAR(2000) NOT NULL DEFAULT '', -- scheme paths
  VCONDITION NVARCHAR(4000) NOT NULL DEFAULT '', -- captured values
  CONSTRAINT PK_GENES PRIMARY KEY (NCONDITION, CREATOR, PROGRAMME)
);

-- Message definitions: headers (which program raises them) ...
CREATE TABLE TMCMC (
  MC001 NVARCHAR(10) NOT NULL,          -- definition group
  MC002 NVARCHAR(10) NOT NULL,          -- definition number
  MC003 NVARCHAR(60) NOT NULL DEFAULT '',  -- name
  MC004 NVARCHAR(255) NOT NULL DEFAULT '', -- description
  MC005 NVARCHAR(20) NOT NULL DEFAULT '',  -- program code
  MC006 NVARCHAR(1) NOT NULL DEFAULT 'Y',  -- Y: in use
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_TMCMC PRIMARY KEY (MC001, MC002)
);

-- ... and their lines. MD004 is the channel: 1 SMS, 2 e-mail, 6 task notification. A task
-- notification's MD007 has three fields separated by "||": an XML document
-- <MD007><Receiver>recipients</Receiver><Title Value="title"/></MD007>, the message text (the
-- marker "[**********]" is removed when the task is written), and a text copied unchanged.
CREATE TABLE TMCMD (
  MD001 NVARCHAR(10) NOT NULL,          -- definition group (TMCMC.MC001)
  MD002 NVARCHAR(10) NOT NULL,          -- definition number (TMCMC.MC002)
  MD003 NVARCHAR(4) NOT NULL,           -- line
  MD004 NVARCHAR(1) NOT NULL,           -- channel
  MD005 NVARCHAR(60) NOT NULL DEFAULT '',  -- description
  MD006 NVARCHAR(20) NOT NULL DEFAULT '',  -- event that raises it (DONE, ERROR)
  MD007 NVARCHAR(4000) NULL,            -- definition text
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_TMCMD PRIMARY KEY (MD001, MD002, MD003)
);

-- Notification tasks waiting for delivery. TC001 is the day (yyyymmdd) and a six-digit number
-- of that day; TC004 the time stamp yyyymmddhhnnsszzz.
CREATE TABLE ADMTC (
  TC001 NVARCHAR(14) NOT NULL,          -- task number
  TC002 NVARCHAR(10) NOT NULL DEFAULT '',  -- user who raised it
  TC003 NVARCHAR(4000) NOT NULL DEFAULT '',  -- recipients document
  TC004 NVARCHAR(17) NOT NULL DEFAULT '',  -- time stamp
  TC005 NVARCHAR(1) NOT NULL DEFAULT 'N',  -- Y: delivered
  TC006 NVARCHAR(255) NOT NULL DEFAULT '', -- title
  TC007 NVARCHAR(4000) NOT NULL DEFAULT '',  -- third field of the definition
  TC008 NVARCHAR(4000) NOT NULL DEFAULT '',  -- message text
  TC009 NVARCHAR(1) NOT NULL DEFAULT '',   -- kind of task: 4 batch job notification
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_ADMTC PRIMARY KEY (TC001)
);
CREATE INDEX IX_ADMTC_TC004 ON ADMTC (TC004);

-- Delivered notification tasks (moved here from ADMTC); numbered with ADMTC.
CREATE TABLE ADMTD (
  TD001 NVARCHAR(14) NOT NULL,          -- task number
  TD002 NVARCHAR(10) NOT NULL DEFAULT '',  -- user who raised it
  TD003 NVARCHAR(4000) NOT NULL DEFAULT '',  -- recipients document
  TD004 NVARCHAR(17) NOT NULL DEFAULT '',  -- time stamp of the task
  TD005 NVARCHAR(17) NOT NULL DEFAULT '',  -- time stamp of the delivery
  TD006 NVARCHAR(255) NOT NULL DEFAULT '', -- title
  TD007 NVARCHAR(4000) NOT NULL DEFAULT '',
  TD008 NVARCHAR(4000) NOT NULL DEFAULT '',  -- message text
  TD009 NVARCHAR(1) NOT NULL DEFAULT '',
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_ADMTD PRIMARY KEY (TD001)
);
CREATE INDEX IX_ADMTD_TD004 ON ADMTD (TD004);

-- ---------------------------------------------------------------------------------------------
-- Purchasing and stock

-- Suppliers.
CREATE TABLE PURMA (
  MA001 NVARCHAR(10) NOT NULL,          -- supplier code
  MA002 NVARCHAR(30) NOT NULL,          -- short name
  MA003 NVARCHAR(80) NOT NULL DEFAULT '',  -- full name
  MA004 NVARCHAR(20) NOT NULL DEFAULT '',  -- contact
  MA005 NVARCHAR(30) NOT NULL DEFAULT '',  -- telephone
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_PURMA PRIMARY KEY (MA001)
);

-- Warehouses.
CREATE TABLE CMSMC (
  MC001 NVARCHAR(10) NOT NULL,          -- warehouse code
  MC002 NVARCHAR(30) NOT NULL,          -- name
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_CMSMC PRIMARY KEY (MC001)
);

-- Items.
CREATE TABLE INVMB (
  MB001 NVARCHAR(20) NOT NULL,          -- item code
  MB002 NVARCHAR(60) NOT NULL,          -- name
  MB003 NVARCHAR(60) NOT NULL DEFAULT '',  -- specification
  MB004 NVARCHAR(6) NOT NULL DEFAULT '',   -- unit
  MB005 NVARCHAR(10) NOT NULL DEFAULT '',  -- main supplier
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_INVMB PRIMARY KEY (MB001)
);

-- Stock of an item in a warehouse.
CREATE TABLE INVMC (
  MC001 NVARCHAR(20) NOT NULL,          -- item code
  MC002 NVARCHAR(10) NOT NULL,          -- warehouse code
  MC003 NUMERIC(16,3) NOT NULL DEFAULT 0,  -- quantity on hand
  MC004 NVARCHAR(8) NOT NULL DEFAULT '',   -- date of the last movement
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_INVMC PRIMARY KEY (MC001, MC002)
);

-- Stock movements: one row per document line that moved stock (negative quantity: out).
CREATE TABLE INVLA (
  LA001 NVARCHAR(20) NOT NULL,          -- item code
  LA002 NVARCHAR(10) NOT NULL,          -- warehouse code
  LA003 NVARCHAR(8) NOT NULL,           -- date of the movement
  LA004 NVARCHAR(4) NOT NULL,           -- document type
  LA005 NVARCHAR(11) NOT NULL,          -- document number
  LA006 NVARCHAR(4) NOT NULL,           -- document line
  LA007 NUMERIC(16,3) NOT NULL,         -- quantity (negative: out of stock)
  LA008 NVARCHAR(20) NOT NULL DEFAULT '',  -- job number that moved it
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_INVLA PRIMARY KEY (LA004, LA005, LA006)
);

-- Purchase-return documents: type (4) and number (11, yyyymmdd + three digits) identify one.
-- TI005 says what the return does: U goods go back to the supplier (stock goes down), D a price
-- allowance only. TI009 is N until the document is confirmed (Y) or voided (V).
CREATE TABLE PURTI (
  TI001 NVARCHAR(4) NOT NULL,           -- document type
  TI002 NVARCHAR(11) NOT NULL,          -- document number
  TI003 NVARCHAR(8) NOT NULL,           -- document date
  TI004 NVARCHAR(10) NOT NULL,          -- supplier code
  TI005 NVARCHAR(1) NOT NULL DEFAULT 'U',  -- U return of goods, D price allowance
  TI006 NVARCHAR(255) NOT NULL DEFAULT '', -- remark
  TI007 NUMERIC(16,3) NOT NULL DEFAULT 0,  -- total quantity
  TI008 NUMERIC(16,2) NOT NULL DEFAULT 0,  -- total amount
  TI009 NVARCHAR(1) NOT NULL DEFAULT 'N',  -- confirmed: N, Y, V (voided)
  TI010 NVARCHAR(8) NOT NULL DEFAULT '',   -- confirm date
  TI011 NVARCHAR(20) NOT NULL DEFAULT '',  -- job number that confirmed it
  TI012 NVARCHAR(10) NOT NULL DEFAULT '',  -- user who confirmed it
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_PURTI PRIMARY KEY (TI001, TI002)
);

-- Lines of a purchase-return document: the items returned and the warehouse they leave.
CREATE TABLE PURTJ (
  TJ001 NVARCHAR(4) NOT NULL,           -- document type
  TJ002 NVARCHAR(11) NOT NULL,          -- document number
  TJ003 NVARCHAR(4) NOT NULL,           -- line, "0001"
  TJ004 NVARCHAR(20) NOT NULL,          -- item code
  TJ005 NVARCHAR(10) NOT NULL,          -- warehouse code
  TJ006 NUMERIC(16,3) NOT NULL,         -- quantity returned
  TJ007 NVARCHAR(6) NOT NULL DEFAULT '',   -- unit
  TJ008 NUMERIC(16,4) NOT NULL DEFAULT 0,  -- unit price
  TJ009 NUMERIC(16,2) NOT NULL DEFAULT 0,  -- amount
  TJ010 NVARCHAR(60) NOT NULL DEFAULT '',  -- reason of the return
  TJ011 NVARCHAR(1) NOT NULL DEFAULT 'N',  -- confirmed: N, Y, V
  COMPANY NVARCHAR(20) NOT NULL DEFAULT '',
  CREATOR NVARCHAR(10) NOT NULL DEFAULT '',
  USR_GROUP NVARCHAR(10) NOT NULL DEFAULT '',
  CREATE_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  MODIFIER NVARCHAR(10) NOT NULL DEFAULT '',
  MODI_DATE NVARCHAR(17) NOT NULL DEFAULT '',
  FLAG INT NOT NULL DEFAULT 1,
  CONSTRAINT PK_PURTJ PRIMARY KEY (TJ001, TJ002, TJ003)
);

-- Phrases of the users: texts a user keeps for typing them again, which the manager's lookup
-- service offers through GetPhrase (query definition QRNPH 01, :P1 the user code).
CREATE TABLE QRNPH (
  PH001 NVARCHAR(10) NOT NULL,          -- user code
  PH002 NVARCHAR(4) NOT NULL,           -- line, "0001"
  PH003 NVARCHAR(255) NOT NULL,         -- the phrase
  CONSTRAINT PK_QRNPH PRIMARY KEY (PH001, PH002)
);
