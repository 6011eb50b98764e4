-- Per-user view configurations.
--
-- vwcg_Konfiguracja: one row per user and section (a list window's
-- configuration name, or "Zakladka." and a key for a grid tab): the saved
-- filter state (vwcg_FiltersData) and the grid's layout (vwcg_ViewData),
-- both as the bytes their owners stream. The first save of a user and
-- section adds the row; later saves rewrite it.
CREATE TABLE vwcg_Konfiguracja (
  vwcg_Section nvarchar(255) NOT NULL,
  vwcg_User int NOT NULL,
  vwcg_FiltersData varbinary(max) NULL,
  vwcg_ViewData varbinary(max) NULL,
  CONSTRAINT PK_vwcg_Konfiguracja PRIMARY KEY (vwcg_Section, vwcg_User)
);
