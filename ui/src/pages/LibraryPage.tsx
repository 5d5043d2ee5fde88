import { LibraryPage } from "../library/LibraryPage";

export default LibraryPage;
